/*
 * Anchors the messenger interface by defining its virtual destructor out of line.
 */
#include "core/channels/binary_messenger.h"

namespace korvik::channels {

BinaryMessenger::~BinaryMessenger() = default;

} // namespace korvik::channels
