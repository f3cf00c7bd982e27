/*
 * Sends each settings-store fault to a warning under lcStore as file, action and reason.
 */
#include "services/logging/store_logging.h"

#include "services/logging/logging.h"
#include "store/key_value_tree.h"

void InstallStoreLogging() {
  meldora::SetStoreFaultObserver([](const meldora::StoreFault& fault) {
    qCWarning(lcStore, "%s, %s: %s", fault.file.c_str(), fault.action.c_str(), fault.reason.c_str());
  });
}
