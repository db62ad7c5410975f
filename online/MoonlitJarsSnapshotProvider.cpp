/*
 * Hands each snapshot call straight to the CloudSave function of the same name, with no check,
 * conversion or state of its own, so arguments and results pass unchanged.
 */
#include "online/MoonlitJarsSnapshotProvider.h"

#include "online/CloudSave.h"

std::string MoonlitJarsSnapshotProvider::BuildSnapshot() { return CloudSave::BuildSnapshot(); }
void MoonlitJarsSnapshotProvider::ApplySnapshot(const std::string& dataJson) { CloudSave::ApplySnapshot(dataJson); }
std::string MoonlitJarsSnapshotProvider::MigrateSnapshot(const std::string& dataJson) {
  return CloudSave::MigrateSnapshot(dataJson);
}
bool MoonlitJarsSnapshotProvider::HasPersistableData(const std::string& dataJson) {
  return CloudSave::HasPersistableData(dataJson);
}
