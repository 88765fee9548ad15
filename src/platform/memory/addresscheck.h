// Whether this build runs under the address checker (AddressSanitizer), as
// either compiler says it: g++ defines __SANITIZE_ADDRESS__, clang answers
// __has_feature(address_sanitizer). Defines TOLVIKA_ADDRESS_CHECKED then.
// Compile-time only; no state, any thread.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define TOLVIKA_ADDRESS_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLVIKA_ADDRESS_CHECKED 1
#endif
#endif
