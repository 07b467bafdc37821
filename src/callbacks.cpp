#include "callbacks.h"
