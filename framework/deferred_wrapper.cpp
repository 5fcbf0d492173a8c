/*
 * Turns a caught exception into text for DeferredWrapper: the bare message goes to the finish
 * callback, the one with the type's name to the log.
 */
#include "framework/deferred_wrapper.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace framework::detail {

namespace {

std::string Demangle(const char* name) {
    int status = 0;
    // __cxa_demangle allocates with malloc, hence the free deleter.
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

}  // namespace

std::string ExceptionMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

std::string DescribeException(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // typeid through the reference gives the thrown type, not std::exception.
        return Demangle(typeid(e).name()) + ": " + e.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace framework::detail
