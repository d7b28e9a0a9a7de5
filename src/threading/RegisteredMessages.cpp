#include "threading/RegisteredMessages.h"

#include "platform/window/WinUser.h"

namespace Threading {

const UINT UM_SET_DISPLAY_STRING = RegisterWindowMessageW(UM_SET_DISPLAY_STRING_NAME);
const UINT UM_DONE = RegisterWindowMessageW(UM_DONE_NAME);

} // namespace Threading
