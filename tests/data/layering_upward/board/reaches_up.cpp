// A board file that reaches up into the shell: the layering check must refuse it.
#include "board/types.hpp"
#include "shell/go.hpp"
