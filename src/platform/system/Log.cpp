// SPDX-License-Identifier: GPL-3.0-or-later
#include "Log.h"

// Defines the categories the header declares. Logging rules filter on these names, e.g.
// "quillmere.tap.debug=true".
Q_LOGGING_CATEGORY(lcEngine, "quillmere.engine")
Q_LOGGING_CATEGORY(lcTap, "quillmere.tap")
Q_LOGGING_CATEGORY(lcApp, "quillmere.app")
Q_LOGGING_CATEGORY(lcPlatform, "quillmere.platform")
