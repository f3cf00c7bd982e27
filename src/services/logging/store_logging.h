#pragma once

// Logs every fault of the settings store (a store that cannot be read or written, one moved
// aside as damaged) under lcStore: the file, what the store was doing and why it failed,
// never a value. Call once at start, before the store is first used.
void InstallStoreLogging();
