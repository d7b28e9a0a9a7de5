// The program: its one application object, built by static initialisation, and its entry, which puts the
// program's resources and the platform's back-ends in place and hands over to the framework.

#include "app/CUserInstallerApp.h"
#include "platform/program/PlatformBackEnds.h"
#include "platform/window/ResourceModule.h"
#include "resources/module/ProgramModule.h"

CUserInstallerApp theApp;

int main() {
    platform::window::SetResourceModule(&resources::ProgramModule());
    const platform::PlatformBackEnds backEnds;
    return AfxWinMain();
}
