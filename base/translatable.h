// QUORVANE_TRANSLATABLE: marks a core text the station window shows in the operator's language.
#pragma once

// Marks a text of the core that the station window shows in the operator's language. It is the
// text itself; Qt's lupdate collects it (as QT_TRANSLATE_NOOP) under `context`, and the window
// looks it up there with QCoreApplication::translate. The command line prints it as it is.
#define QUORVANE_TRANSLATABLE(context, text) text
