// The program block: start the application, create the window, run the loop.
#include "app/Unit1.h"
#include "platform/base/Application.h"
#include "platform/mixer/Mixer.h"

int main(int argc, char** argv)
{
    // Connecting to the sound server takes a while; it goes on beside Qt's
    // start, and the volume controller's first calls find the mixer open.
    BeginOpeningMixer();
    TApplication application(argc, argv);
    Application->Initialize();
    Application->CreateForm(frmMain);
    return Application->Run();
}
