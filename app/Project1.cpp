// The program block: start the application, create the window, run the loop.
#include "app/Unit1.h"
#include "platform/base/Application.h"

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    Application->Initialize();
    Application->CreateForm(frmMain);
    return Application->Run();
}
