/*
 * Turns the host's empty answer into false.
 */
#include "platform/offered_pictures.h"

#include "platform/hosting/host.h"

bool TakeOfferedPicture(std::string& name) {
  // Clears the caller's name when nothing is offered.
  name = CurrentHost().TakeOfferedPicture();
  return !name.empty();
}
