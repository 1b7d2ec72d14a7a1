// The exception family of quorvex: every failure in the library is reported by
// throwing exactly one of these, by value. Each concrete class is also a
// standard exception, so callers outside the library may catch either way.
//
// `kind` names the kind of failure (shared static text), `message` is what a
// user reads. The standard base is always built from the caller's context text
// alone, so what() is that text even where `message` is built longer.
#ifndef QUORVEX_BASE_EXCEPTIONS_H
#define QUORVEX_BASE_EXCEPTIONS_H

#include <stdexcept>
#include <string>

namespace quorvex {

class MatrixException {
  public:
    const char* kind;
    std::string message;

  protected:
    MatrixException(const char* kind_text, const char* context) : kind(kind_text), message(context) {}
    MatrixException(const char* kind_text, std::string built) : kind(kind_text), message(std::move(built)) {}
};

namespace detail {
// "context (2x3 matrix vs. 4x4)", or without parentheses for an empty context.
std::string shape_mismatch_message(const char* context, unsigned rows1, unsigned cols1, unsigned rows2,
                                   unsigned cols2);
// "context (requested element 5 when range is 0 to 3)" / "... when object is empty".
std::string bad_index_message(const char* context, long index, unsigned size);
}  // namespace detail

#define QUORVEX_EXCEPTION(Name, StdBase, kind_text)                                                   \
    class Name : public MatrixException, public StdBase {                                             \
      public:                                                                                         \
        static constexpr const char* kind_name = kind_text;                                           \
        explicit Name(const char* context) : MatrixException(kind_name, context), StdBase(context) {} \
    };

QUORVEX_EXCEPTION(Failed, std::runtime_error, "Failed")
QUORVEX_EXCEPTION(BadRank, std::invalid_argument, "Bad rank")
QUORVEX_EXCEPTION(NotSquare, std::domain_error, "Matrix is not square/undefined")
QUORVEX_EXCEPTION(Undefined, std::domain_error, "Undefined")
QUORVEX_EXCEPTION(InvalidParameter, std::invalid_argument, "Invalid parameter")
QUORVEX_EXCEPTION(ArgumentClash, std::invalid_argument, "Input used as output")
QUORVEX_EXCEPTION(InternalError, std::logic_error, "Internal error")

#undef QUORVEX_EXCEPTION

class Mismatch : public MatrixException, public std::domain_error {
  public:
    static constexpr const char* kind_name = "Mismatch";
    explicit Mismatch(const char* context)
        : MatrixException(kind_name, context), std::domain_error(context) {}
    // Two matrix shapes that did not fit together.
    Mismatch(const char* context, unsigned rows1, unsigned cols1, unsigned rows2, unsigned cols2)
        : MatrixException(kind_name, detail::shape_mismatch_message(context, rows1, cols1, rows2, cols2)),
          std::domain_error(context) {}
};

class BadIndex : public MatrixException, public std::out_of_range {
  public:
    static constexpr const char* kind_name = "Bad index";
    explicit BadIndex(const char* context)
        : MatrixException(kind_name, context), std::out_of_range(context) {}
    // Item `index` requested from an object of `size` items.
    BadIndex(const char* context, long index, unsigned size)
        : MatrixException(kind_name, detail::bad_index_message(context, index, size)),
          std::out_of_range(context) {}
};

}  // namespace quorvex

#endif
