#include "services/logging/logging.h"

// QtFatalMsg as the lowest level shown leaves every message off until a rule
// turns the category on.
Q_LOGGING_CATEGORY(lcStore, "meldora.store", QtFatalMsg)
Q_LOGGING_CATEGORY(lcXmpp, "meldora.xmpp", QtFatalMsg)
Q_LOGGING_CATEGORY(lcHttp, "meldora.http", QtFatalMsg)
Q_LOGGING_CATEGORY(lcApp, "meldora.app", QtFatalMsg)
