#pragma once
// A test program's main that starts the program's own application object in
// place of a bare QApplication, so that the loop runs on the event dispatcher
// the program chooses for itself, whatever the environment says.
#include "platform/base/Application.h"

#include <QTest>

#define PLAYER_TEST_MAIN(TestObject)                                                                       \
    int main(int argc, char** argv)                                                                        \
    {                                                                                                      \
        qunsetenv("QT_NO_GLIB"); /* the application object decides */                                     \
        TApplication application(argc, argv);                                                              \
        QApplication::setAttribute(Qt::AA_Use96Dpi, true);                                                 \
        TestObject test;                                                                                   \
        QTEST_SET_MAIN_SOURCE_PATH                                                                         \
        return QTest::qExec(&test, argc, argv);                                                            \
    }
