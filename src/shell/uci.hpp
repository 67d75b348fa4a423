// Start-up, the command loop and the command dispatcher.
#pragma once

namespace zephalin {

[[noreturn]] void engine_main();

} // namespace zephalin
