#pragma once

#include "platform/framework/CWnd.h"

// The framework's object for a progress bar control.
class CProgressCtrl : public CWnd {};
