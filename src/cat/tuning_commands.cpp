#include "cat/yaesu_cat.h"
