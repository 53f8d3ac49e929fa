#pragma once

#include <QLoggingCategory>

// The link's trace, for a maintainer who needs to see how answers paired: each send with its copy
// count, each answer and how it paired, each copy no longer waited for, each reopen and why, each
// guard chosen. Off by default; QT_LOGGING_RULES="velmar.link.debug=true" switches it on.
Q_DECLARE_LOGGING_CATEGORY(lcLink)
