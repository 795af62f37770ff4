// Window-test helpers that need a compiled unit of their own.
#include "support/ui/app_fixture.h"
