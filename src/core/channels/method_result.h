#pragma once

#include "core/channels/binary_messenger.h"
#include "core/channels/encodable_value.h"

#include <QString>

#include <memory>
#include <optional>

namespace korvik::channels {

// The answer a method-call handler gives, once: success, error or not implemented.
// Copies share one answer, so a handler may keep a copy and answer later (after a
// co_await); a second answer is ignored with a warning, and a call whose last copy is
// dropped unanswered is answered "not implemented".
class MethodResult
{
public:
    explicit MethodResult(BinaryMessenger::Reply reply);

    void success(const EncodableValue &value = {});
    void error(const QString &code, const std::optional<QString> &message = std::nullopt,
               const EncodableValue &details = {});
    void notImplemented();

    bool isAnswered() const noexcept;

private:
    class State;
    std::shared_ptr<State> m_state;
};

} // namespace korvik::channels
