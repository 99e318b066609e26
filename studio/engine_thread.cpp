// The engine's own thread: it runs the work other threads hand it through Call, one piece at a
// time, and between them plays in real time (or exports as fast as it can); frames reach other
// threads through WaitFrame.
#include <algorithm>
#include <future>

#include "studio/studio_engine.h"

namespace apestudio {

void StudioEngine::Start() {
  // An OpenGL context is current on one thread at a time, and the run's is current on this one:
  // the run is made again on the engine's thread, and the runs end there too.
  const int frame = Frame();
  run_.reset();
  resume_frame_ = frame;
  next_frame_due_ = std::chrono::steady_clock::now();
  thread_ = std::thread([this] {
    RunTo(resume_frame_);
    for (;;) {
      std::unique_lock<std::mutex> lock(queue_mutex_);
      const bool busy = playing_ || Exporting();
      auto ready = [this] { return stopping_ || !queue_.empty(); };
      if (busy) {
        queue_changed_.wait_until(lock, next_frame_due_, ready);
      } else {
        queue_changed_.wait(lock, ready);
      }
      // Work already queued still runs, so that no caller waits for ever.
      if (stopping_ && queue_.empty()) {
        lock.unlock();
        export_run_.reset();
        export_output_.reset();
        export_video_.reset();
        run_.reset();
        return;
      }
      if (!queue_.empty()) {
        std::function<void()> work = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        work();
        continue;
      }
      lock.unlock();
      const auto now = std::chrono::steady_clock::now();
      if (now < next_frame_due_) continue;
      Tick();
      // Real time at the scene's rate; a late frame does not make the next ones hurry.
      const double fps = run_ != nullptr ? run_->Settings().Fps : 1000.0;
      const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(Exporting() ? 0.0 : 1.0 / fps));
      next_frame_due_ = std::max(next_frame_due_ + period, now);
    }
  });
}

void StudioEngine::Stop() {
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    stopping_ = true;
  }
  queue_changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  frame_published_.notify_all();
}

void StudioEngine::Call(const std::function<void()>& work) {
  if (!thread_.joinable()) {
    work();
    return;
  }
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    if (stopping_) throw std::runtime_error("the studio is closing");
    queue_.push_back([&work, &done] {
      try {
        work();
        done.set_value();
      } catch (...) {
        done.set_exception(std::current_exception());
      }
    });
  }
  queue_changed_.notify_all();
  finished.get();
}

bool StudioEngine::WaitFrame(std::uint64_t after, std::chrono::milliseconds timeout,
                             PublishedFrame* frame) {
  std::unique_lock<std::mutex> lock(frame_mutex_);
  if (!frame_published_.wait_for(lock, timeout, [&] { return latest_.Serial > after; }))
    return false;
  *frame = latest_;
  return true;
}

void StudioEngine::Publish(PublishedFrame frame) {
  {
    std::lock_guard<std::mutex> lock(frame_mutex_);
    frame.Serial = latest_.Serial + 1;
    latest_ = std::move(frame);
  }
  frame_published_.notify_all();
}

}  // namespace apestudio
