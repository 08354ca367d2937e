/*
 * Builds and checks the compiled-in application context, and can run that build on a dedicated
 * pthread with a chosen stack size. context_on_thread hands the builder to run_job through a
 * ThreadJob on its own stack, joins the thread, and only then reads the result. Thread-creation
 * errors and builder errors both come back as text.
 */
#include "shell/app_context.hpp"

#include "shell/asset_server.hpp"

#include <pthread.h>

#include <cstring>

namespace norvik::shell {

namespace {

struct ThreadJob {
    const ContextBuilder* builder = nullptr;
    // Stays nullopt unless the builder returns, which context_on_thread reports as the thread
    // ending early.
    std::optional<std::expected<AppContext, std::string>> result;
};

void* run_job(void* raw) {
    auto* job = static_cast<ThreadJob*>(raw);
    job->result = (*job->builder)();
    return nullptr;
}

// The strerror text followed by the code, e.g. code 11 gives its message then " (os error 11)".
std::string os_error(int code) { return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")"; }

}  // namespace

std::expected<AppContext, std::string> build_app_context() {
    AppContext context{make_app_config(), &capability_grant(), asset_table()};
    // Any other window count, or a different label, stops start-up here.
    if (context.config.windows.size() != 1 || context.config.windows[0].label != "main") {
        return std::unexpected("the configuration must hold exactly the window \"main\"");
    }
    if (find_asset(start_page_path) == nullptr) return std::unexpected("the embedded page holds no /index.html");
    const auto updater = updater_settings(context.config);
    // Exactly one endpoint and a key of exactly 152 characters are required, so an absent updater
    // section fails here.
    if (updater.endpoints.size() != 1 || updater.pubkey.size() != 152) {
        return std::unexpected("the updater settings are incomplete");
    }
    return context;
}

std::expected<AppContext, std::string> context_on_thread(std::size_t stack_bytes, const ContextBuilder& builder) {
    const std::string create_failed = "unable to create thread with 8MiB stack: ";
    pthread_attr_t attr;
    if (const int rc = pthread_attr_init(&attr); rc != 0) return std::unexpected(create_failed + os_error(rc));
    ThreadJob job{&builder, std::nullopt};
    pthread_t thread{};
    int rc = pthread_attr_setstacksize(&attr, stack_bytes);
    // The thread is created only if setting the stack size succeeded, and the attributes are
    // destroyed on both paths before rc is checked.
    if (rc == 0) rc = pthread_create(&thread, &attr, run_job, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) return std::unexpected(create_failed + os_error(rc));
    // The join must come before job is read, because job lives on this stack and the thread writes
    // into it.
    pthread_join(thread, nullptr);
    if (!job.result) return std::unexpected("failed to create the application context: the thread ended early");
    if (!*job.result) return std::unexpected("failed to create the application context: " + job.result->error());
    return std::move(**job.result);
}

}  // namespace norvik::shell
