#pragma once
#include "SafariServices/SFSafariViewController.h"
