#include "platform/PathProbe.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/stat.h>

namespace {

struct TQuestion
{
    bool Answered = false;
    bool IsDirectory = false;
};

std::mutex Lock;
std::condition_variable AnswerCame;
// The questions still waiting for the system, by path.
std::map<std::string, std::shared_ptr<TQuestion>> Open;

} // namespace

std::optional<bool> IsDirectoryWithin(const std::string& Path, int TimeoutMs)
{
    std::unique_lock<std::mutex> guard(Lock);
    std::shared_ptr<TQuestion> question;
    if (const auto found = Open.find(Path); found != Open.end()) {
        question = found->second;
    } else {
        question = std::make_shared<TQuestion>();
        Open.emplace(Path, question);
        std::thread([Path, question] {
            struct stat info
            {
            };
            const bool isDirectory = ::stat(Path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
            const std::lock_guard<std::mutex> answered(Lock);
            question->Answered = true;
            question->IsDirectory = isDirectory;
            Open.erase(Path);
            AnswerCame.notify_all();
        }).detach();
    }
    if (!AnswerCame.wait_for(
            guard, std::chrono::milliseconds(TimeoutMs), [&] { return question->Answered; }))
        return std::nullopt;
    return question->IsDirectory;
}
