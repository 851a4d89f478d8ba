// The file services as a whole: every room of them back to its start-up state at once.
#include "platform/files/folder_listing.h"
#include "platform/files/io_check.h"
#include "platform/testing/platform_state.h"

void ResetDosFiles() {
  file_services::ResetIoChecking();
  file_services::ForgetListing();
  file_services::ForgetGivenNames();
}
