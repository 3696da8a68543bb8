/*
 * Maps a fetch outcome to a string literal, which the caller must not free.
 */
#include "platform/Http.h"

namespace cw {

const char* httpOutcomeName(HttpResponse::Outcome outcome) {
    switch (outcome) {
    case HttpResponse::Outcome::Ok:
        return "ok";
    case HttpResponse::Outcome::BadUrl:
        return "not an http(s) URL";
    case HttpResponse::Outcome::Unreachable:
        return "unreachable";
    case HttpResponse::Outcome::Timeout:
        return "timed out";
    case HttpResponse::Outcome::HttpError:
        return "HTTP error";
    case HttpResponse::Outcome::TooLarge:
        return "body too large";
    case HttpResponse::Outcome::Failed:
        // Failed shares the return below with values outside the enum; having no default label
        // lets compilers warn about an unhandled outcome.
        break;
    }
    return "failed";
}

} // namespace cw
