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

// The questions still waiting for the system, by path. A thread whose question stays
// unanswered may still run when the program ends: it finds this state whole, since it is never
// destroyed.
struct TOpenQuestions
{
    std::mutex Lock;
    std::condition_variable AnswerCame;
    std::map<std::string, std::shared_ptr<TQuestion>> Open;
};

TOpenQuestions& OpenQuestions()
{
    static auto* questions = new TOpenQuestions;
    return *questions;
}

} // namespace

bool IsDirectory(const std::string& Path)
{
    struct stat info
    {
    };
    return ::stat(Path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<bool> IsDirectoryWithin(const std::string& Path, int TimeoutMs)
{
    TOpenQuestions& questions = OpenQuestions();
    std::unique_lock<std::mutex> guard(questions.Lock);
    std::shared_ptr<TQuestion> question;
    if (const auto found = questions.Open.find(Path); found != questions.Open.end()) {
        question = found->second;
    } else {
        question = std::make_shared<TQuestion>();
        questions.Open.emplace(Path, question);
        std::thread([Path, question, &questions] {
            const bool isDirectory = IsDirectory(Path);
            const std::lock_guard<std::mutex> answered(questions.Lock);
            question->Answered = true;
            question->IsDirectory = isDirectory;
            questions.Open.erase(Path);
            questions.AnswerCame.notify_all();
        }).detach();
    }
    if (!questions.AnswerCame.wait_for(
            guard, std::chrono::milliseconds(TimeoutMs), [&] { return question->Answered; }))
        return std::nullopt;
    return question->IsDirectory;
}

struct TPathProbe::TState
{
    std::mutex Lock;
    std::condition_variable Changed;
    std::optional<std::string> Next; // the question not yet taken up
    bool Asking = false; // a question is out with the system
    bool Stopped = false;
    TAnswer Answer;
    TQuestion Question;
    std::thread Thread;

    void Run()
    {
        std::unique_lock<std::mutex> guard(Lock);
        for (;;) {
            Changed.wait(guard, [this] { return Stopped || Next; });
            if (Stopped)
                return;
            const std::string path = std::move(*Next);
            Next.reset();
            Asking = true;
            guard.unlock();
            const bool isDirectory = Question(path);
            guard.lock();
            Asking = false;
            if (Stopped)
                return;
            // Under the lock: the destructor, once it has the lock, sees no Answer running.
            Answer(path, isDirectory);
        }
    }
};

TPathProbe::TPathProbe(TAnswer Answer, TQuestion Question)
    : FState(std::make_shared<TState>())
{
    FState->Answer = std::move(Answer);
    FState->Question = std::move(Question);
    FState->Thread = std::thread([State = FState] { State->Run(); });
}

TPathProbe::~TPathProbe()
{
    std::unique_lock<std::mutex> guard(FState->Lock);
    FState->Stopped = true;
    FState->Answer = nullptr; // nothing of the owner's stays with the thread
    const bool asking = FState->Asking;
    guard.unlock();
    FState->Changed.notify_all();
    if (asking)
        FState->Thread.detach();
    else
        FState->Thread.join();
}

void TPathProbe::Ask(const std::string& Path)
{
    {
        const std::lock_guard<std::mutex> guard(FState->Lock);
        FState->Next = Path;
    }
    FState->Changed.notify_all();
}
