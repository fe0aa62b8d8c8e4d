// Helpers shared by the service tests: a log that keeps its lines, and JSON of an answer.
#pragma once

#include <httplib.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Services/ServiceTypes.h"

namespace vantora::services::testing {

using json = nlohmann::json;

class CapturedLog {
public:
    LogSink sink() {
        return [this](std::string_view line) {
            std::lock_guard lock(m_);
            lines_.emplace_back(line);
        };
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(m_);
        return lines_;
    }
    bool anyLineContains(const std::string& text) const {
        for (const auto& l : lines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

private:
    mutable std::mutex m_;
    std::vector<std::string> lines_;
};

inline json bodyOf(const httplib::Result& r) {
    if (!r) return json();
    return json::parse(r->body, nullptr, false);
}

inline std::string errorMessage(const httplib::Result& r) {
    json j = bodyOf(r);
    if (j.is_object() && j.contains("error") && j["error"].is_object() && j["error"].contains("message"))
        return j["error"]["message"].get<std::string>();
    return "<no error message>";
}

}  // namespace vantora::services::testing
