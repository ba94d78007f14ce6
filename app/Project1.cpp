// The program block: start the application, create the window, run the loop.
#include "app/Unit1.h"
#include "platform/base/Application.h"
#include "platform/mixer/Mixer.h"

#include <QtGlobal>
#include <clocale>

int main(int argc, char** argv)
{
    // Connecting to the sound server takes a while, so it begins first and
    // goes on beside Qt's start; the volume controller's first calls find
    // the mixer open. The connection reads the environment and the locale:
    // both are settled here as the application object settles them, so that
    // it only sets again what it finds already set.
    qputenv("QT_NO_GLIB", "1");
    std::setlocale(LC_ALL, "");
    BeginOpeningMixer();
    TApplication application(argc, argv);
    Application->Initialize();
    Application->CreateForm(frmMain);
    return Application->Run();
}
