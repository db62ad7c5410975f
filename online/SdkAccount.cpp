/*
 * Holds the sign-in state for the whole game; fields are written before Changed is raised, so
 * listeners read the new account.
 */
#include "online/SdkAccount.h"

Event<> SdkAccount::Changed;

void SdkAccount::SetReady(const std::string& userId, const std::string& displayName) {
  IsReady = true;
  UserId = userId;
  DisplayName = displayName;
  Changed.Raise();
}

void SdkAccount::Clear() {
  IsReady = false;
  UserId.clear();
  DisplayName.clear();
  Changed.Raise();
}

void SdkAccount::Reset() {
  IsReady = false;
  UserId.clear();
  DisplayName.clear();
  Changed.Clear();
}
