/*
 * Formats the longer messages for shape mismatches and bad indices. Each builder writes its
 * details to a stream, then passes the text to with_context to join it to the caller's context.
 */
#include "quorvex/base/exceptions.h"

#include <sstream>

namespace quorvex::detail {

namespace {
// Wraps `body` as "context (body)", or leaves it bare when there is no context.
std::string with_context(const char* context, const std::string& body) {
    // The first character is read unchecked, so context must not be null.
    if (*context == '\0') return body;
    std::string out(context);
    out += " (";
    out += body;
    out += ')';
    return out;
}
}  // namespace

std::string shape_mismatch_message(const char* context, unsigned rows1, unsigned cols1, unsigned rows2,
                                   unsigned cols2) {
    std::ostringstream body;
    body << rows1 << 'x' << cols1 << " matrix vs. " << rows2 << 'x' << cols2;
    return with_context(context, body.str());
}

std::string bad_index_message(const char* context, long index, unsigned size) {
    std::ostringstream body;
    body << "requested element " << index << " when ";
    // size is unsigned, so size - 1 would wrap round for an empty object.
    if (size != 0)
        body << "range is 0 to " << (size - 1);
    else
        body << "object is empty";
    return with_context(context, body.str());
}

}  // namespace quorvex::detail
