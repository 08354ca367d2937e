// The application scheme (the embedded page) and the ipc scheme (the
// command channel), both answered on the main thread. Program commands run on
// the command thread; their replies come back to the main thread.

#include "shell/scheme_handlers.hpp"

#include "shell/asset_server.hpp"
#include "shell/gobject_ref.hpp"
#include "shell/shell_state.hpp"
#include "shell/webview_window.hpp"

#include <libsoup/soup.h>

#include <memory>

namespace norvik::shell {

namespace {

// Builds one WebKit response from a byte buffer. The stream reads the bytes and the response
// states their size, so the body length is known up front. The asset answer and every channel
// reply end here once their own headers are set, and the Content-Type header is overwritten here.
void finish(WebKitURISchemeRequest* request, int status, const std::string& content_type, GBytes* bytes,
            SoupMessageHeaders* headers) {
    const ObjectRef<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    const ObjectRef<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
    // WebKit keeps the type only when the header carries it too.
    soup_message_headers_replace(headers, "Content-Type", content_type.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Serves the embedded page, treating a missing path as "/". A failed lookup finishes the request
// with a GIO error carrying the asset server's text, so no status or headers are sent. A found
// asset is answered with 200, plus a Content-Security-Policy header when the asset server returns
// one.
void on_app_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto& state = *static_cast<ShellState*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto served = serve_asset(path == nullptr ? "/" : path, state.context.config.csp);
    if (!served) {
        const ErrorRef error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, served.error().c_str()));
        webkit_uri_scheme_request_finish_error(request, error.get());
        return;
    }
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    if (served->csp) soup_message_headers_append(headers, "Content-Security-Policy", served->csp->c_str());
    // g_bytes_new copies the asset's bytes, so the response no longer needs `served` once this
    // function returns.
    const BytesRef bytes(g_bytes_new(served->bytes.data(), served->bytes.size()));
    finish(request, 200, served->content_type, bytes.get(), headers);
}

// Yields nothing when the request has no header table or lacks the header. A present but empty
// header comes back as an empty string.
std::optional<std::string> header(WebKitURISchemeRequest* request, const char* name) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    if (headers == nullptr) return std::nullopt;
    const char* value = soup_message_headers_get_one(headers, name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// Every channel reply, refusals included, is readable only by the application origin and is never
// cached. A preflight reply also names GET as the only method and the invoke-key and args headers
// as the only extra request headers. Together these CORS headers let the page's cross-scheme fetch
// carry those headers.
void send_reply(WebKitURISchemeRequest* request, const ChannelReply& reply) {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(app_origin).c_str());
    if (reply.preflight) {
        soup_message_headers_append(headers, "Access-Control-Allow-Methods", "GET");
        soup_message_headers_append(headers, "Access-Control-Allow-Headers",
                                    (std::string(invoke_key_header) + ", " + std::string(args_header)).c_str());
    }
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    const BytesRef bytes(g_bytes_new(reply.body.data(), reply.body.size()));
    finish(request, reply.status, "application/json", bytes.get(), headers);
}

// Carries a worker-route call. The request reference keeps it alive while the GTask runs, and the
// reply is written on a pool thread and read back on the main thread.
struct WorkerJob {
    ObjectRef<WebKitURISchemeRequest> request;
    std::function<ChannelReply()> work;
    ChannelReply reply;
};

// Runs on a GIO pool thread. The reply is stored in the job rather than returned through the task,
// so the boolean only marks completion.
void run_worker(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* job = static_cast<WorkerJob*>(data);
    job->reply = job->work();
    g_task_return_boolean(task, TRUE);
}

// Back on the main thread.
void worker_done(GObject*, GAsyncResult* result, gpointer) {
    // The job is the task's data and is freed by free_worker_job only when the task goes, so it is
    // still valid here.
    auto* job = static_cast<WorkerJob*>(g_task_get_task_data(G_TASK(result)));
    send_reply(job->request.get(), job->reply);
}

void free_worker_job(gpointer data) { delete static_cast<WorkerJob*>(data); }

// A program command on its way: made on the main thread, run on the command
// thread, answered and freed on the main thread.
struct CommandJob {
    ObjectRef<WebKitURISchemeRequest> request;
    std::function<ChannelReply()> work;
    ChannelReply reply;
};

// An idle callback on the main thread that runs once. The unique_ptr takes the job back, so the
// job is freed after the reply is sent.
gboolean deliver_command_reply(gpointer data) {
    const std::unique_ptr<CommandJob> job(static_cast<CommandJob*>(data));
    send_reply(job->request.get(), job->reply);
    return G_SOURCE_REMOVE;
}

void run_on_command_thread(ShellState& state, ObjectRef<WebKitURISchemeRequest> request,
                           std::function<ChannelReply()> work) {
    // The job moves into the posted task. If that task is destroyed without running, the
    // unique_ptr frees the job with it.
    auto job = std::make_unique<CommandJob>(std::move(request), std::move(work), ChannelReply{});
    state.commands.post([job = std::move(job)]() mutable {
        job->reply = job->work();
        // The job is released to the idle source only after the reply is computed, so the main
        // thread sends it.
        g_idle_add_full(G_PRIORITY_DEFAULT, deliver_command_reply, job.release(), nullptr);
    });
}

// Chooses one of three routes. An immediate reply is sent here, a program command goes to the
// single command thread behind the setup hook, and anything else runs as a GTask on a pool thread.
// The request reference moves into whichever job carries the call.
void answer_call(ShellState& state, PendingCall& pending) {
    ChannelRoute route = route_channel(state.channel, pending.call);
    if (route.reply) {
        send_reply(pending.request.get(), *route.reply);
        return;
    }
    if (route.command) {
        run_on_command_thread(state, std::move(pending.request), std::move(route.command));
        return;
    }
    // From the next call on, the task owns the job. g_task_run_in_thread keeps the task alive
    // until worker_done has run, so dropping the local reference is harmless.
    auto* job = new WorkerJob{std::move(pending.request), std::move(route.worker), {}};
    const ObjectRef<GTask> task(g_task_new(nullptr, nullptr, worker_done, nullptr));
    g_task_set_task_data(task.get(), job, free_worker_job);
    g_task_run_in_thread(task.get(), run_worker);
}

// Serves the queued calls one at a time on the main thread.
gboolean drain_queue(gpointer data) {
    // Answers one call per idle pass, so other main-loop events run between calls. An empty queue
    // clears queue_source so that the next enqueue installs a fresh source.
    auto& state = *static_cast<ShellState*>(data);
    if (state.queue.empty()) {
        state.queue_source = 0;
        return G_SOURCE_REMOVE;
    }
    // The call is popped before it is answered, so anything queued meanwhile lines up behind the
    // remaining calls.
    PendingCall pending = std::move(state.queue.front());
    state.queue.pop_front();
    answer_call(state, pending);
    return G_SOURCE_CONTINUE;
}

// queue_source is nonzero only while a drain source is installed, so at most one exists. Example:
// three requests arriving before the loop idles share one source, which answers them over three
// passes and is removed on the fourth.
void enqueue(ShellState& state, ObjectRef<WebKitURISchemeRequest> request, ChannelRequest call) {
    state.queue.push_back(PendingCall{std::move(request), std::move(call)});
    if (state.queue_source == 0) state.queue_source = g_idle_add(drain_queue, &state);
}

// Fills the channel request from the method (GET when absent), the path (empty when absent), the
// invoke-key and Origin headers and the sending view's label. The channel can then refuse it
// before the args are read.
void on_ipc_request(WebKitURISchemeRequest* request, gpointer data) {
    auto& state = *static_cast<ShellState*>(data);
    ChannelRequest call;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    call.method = method == nullptr ? "GET" : method;
    const char* path = webkit_uri_scheme_request_get_path(request);
    call.path = path == nullptr ? "" : path;
    call.key = header(request, std::string(invoke_key_header).c_str());
    call.origin = header(request, "Origin");
    call.webview_label = webview_label(webkit_uri_scheme_request_get_web_view(request));
    // The body is never asked for (see command_channel.hpp): a request that
    // may carry one is refused from its method.
    if (auto refused = refuse_request(state.channel, call)) {
        send_reply(request, *refused);
        return;
    }
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    // A missing args header is passed on as nullopt. A header that channel_args rejects is
    // answered at once and never queued.
    const char* args = headers == nullptr ? nullptr : soup_message_headers_get_one(headers, std::string(args_header).c_str());
    auto text = channel_args(args == nullptr ? std::nullopt : std::optional<std::string_view>(args));
    if (!text) {
        send_reply(request, text.error());
        return;
    }
    call.args = std::move(*text);
    // The queued request is finished later from drain_queue, after this handler has returned.
    enqueue(state, take_ref(request), std::move(call));
}

}  // namespace

// Both handlers receive the shell state with no destroy function, so the state must outlive the
// web context. Registering the ipc scheme as CORS-enabled lets the page, served from the
// application scheme, fetch it across origins.
void register_schemes(ShellState& state) {
    WebKitWebContext* context = state.web_context.get();
    webkit_web_context_register_uri_scheme(context, std::string(app_scheme).c_str(), on_app_request, &state, nullptr);
    webkit_web_context_register_uri_scheme(context, std::string(ipc_scheme).c_str(), on_ipc_request, &state, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(ipc_scheme).c_str());
}

}  // namespace norvik::shell
