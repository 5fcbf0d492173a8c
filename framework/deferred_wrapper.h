#pragma once

// Wraps a routine so that its end, a result it hands back, or an exception
// it throws reaches one finish callback, called at most once.
//
// The wrapper W steps the inner routine by hand, one step per step of its
// own, and yields whatever the inner one yielded, so W waits exactly as the
// inner routine asked (next frame, a delay, another routine's end). The
// inner routine hands back a result by yielding a DeferredResult of the same
// T; it is not stepped again after that.
//
//   StartDeferred(DeferredWrapper<bool>::wrapperRoutine(Connect(), [](auto retObj) {
//       if (retObj.strErrMsg) ...;
//   }));

#include <any>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/routine.h"

namespace framework {

namespace detail {
// "type: message" for a std::exception, a fixed text for anything else.
std::string DescribeException(const std::exception_ptr& error);
std::string ExceptionMessage(const std::exception_ptr& error);
}  // namespace detail

template <typename T>
class DeferredWrapper {
public:
    struct DeferredResult {
        T result{};
        // Set only when the routine threw.
        std::optional<std::string> strErrMsg;
    };
    using DeferredFinProc = std::function<void(DeferredResult retObj)>;

    // Not started. finishDelegate may be empty; an exception is then
    // swallowed without a log line.
    static engine::Routine wrapperRoutine(engine::Routine co, DeferredFinProc finishDelegate) {
        for (;;) {
            std::any current;
            std::optional<DeferredResult> finished;
            std::exception_ptr error;
            try {
                if (co.Done() || !co.MoveNext()) {
                    finished.emplace();
                } else {
                    current = co.Current();
                    if (current.has_value() && current.type() == typeid(DeferredResult)) {
                        finished = std::any_cast<const DeferredResult&>(current);
                    }
                }
            } catch (...) {
                error = std::current_exception();
            }
            // The callback runs outside the try: if it throws, that is its own
            // fault and must not be reported back to it as the routine's.
            if (error) {
                if (!finishDelegate) co_return;
                DeferredResult retObj;
                retObj.strErrMsg = detail::ExceptionMessage(error);
                engine::Log::Error("Deferred", "Coroutine Exceprion:{}", detail::DescribeException(error));
                finishDelegate(std::move(retObj));
                co_return;
            }
            if (finished) {
                if (finishDelegate) finishDelegate(std::move(*finished));
                co_return;
            }
            co_yield current;
        }
    }
};

}  // namespace framework
