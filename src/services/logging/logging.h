#pragma once

#include <QLoggingCategory>

// One category per layer, all off by default: QT_LOGGING_RULES turns them on,
// e.g. QT_LOGGING_RULES="meldora.*=true" or "meldora.xmpp.debug=true".
// Nothing logged here ever carries a password or another secret.
Q_DECLARE_LOGGING_CATEGORY(lcStore)
Q_DECLARE_LOGGING_CATEGORY(lcXmpp)
Q_DECLARE_LOGGING_CATEGORY(lcHttp)
Q_DECLARE_LOGGING_CATEGORY(lcApp)
