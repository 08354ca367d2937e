// CreateProcessW with CREATE_NO_WINDOW and an explicit list of the handles
// the child inherits (PROC_THREAD_ATTRIBUTE_HANDLE_LIST), so a child started
// by another thread at the same time never holds our pipes open; a tool's
// job is given at creation (PROC_THREAD_ATTRIBUTE_JOB_LIST).
#include "platform/win32/process_start.hpp"

#include "base/failure.hpp"

#include <array>
#include <memory>
#include <vector>

namespace norvik::platform::win32 {

namespace {

struct ChildStream {
    Handle child;  // inheritable end handed to the child
    Handle ours;   // read end kept by this process, for a pipe
};

SECURITY_ATTRIBUTES inheritable() {
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.bInheritHandle = TRUE;
    return attributes;
}

Result<Handle> null_device() {
    SECURITY_ATTRIBUTES attributes = inheritable();
    Handle device(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &attributes, OPEN_EXISTING, 0, nullptr));
    if (!device.valid()) return std::unexpected(last_error());
    return device;
}

// Our own standard handle, duplicated as inheritable; the null device when
// this process has none.
Result<Handle> inherited(DWORD which) {
    const HANDLE own = ::GetStdHandle(which);
    HANDLE copy = nullptr;
    if (own != nullptr && own != INVALID_HANDLE_VALUE &&
        ::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE,
                          DUPLICATE_SAME_ACCESS)) {
        return Handle(copy);
    }
    return null_device();
}

// Reading from the child is ours; writing is the child's (input: the reverse).
Result<ChildStream> make_stream(Stream kind, DWORD which) {
    if (kind == Stream::null_device) {
        auto device = null_device();
        if (!device) return failure_of(device);
        return ChildStream{std::move(*device), Handle()};
    }
    if (kind == Stream::inherit) {
        auto copy = inherited(which);
        if (!copy) return failure_of(copy);
        return ChildStream{std::move(*copy), Handle()};
    }
    SECURITY_ATTRIBUTES attributes = inheritable();
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!::CreatePipe(&read, &write, &attributes, 0)) return std::unexpected(last_error());
    Handle ours(read);
    Handle child(write);
    if (!::SetHandleInformation(ours.get(), HANDLE_FLAG_INHERIT, 0)) return std::unexpected(last_error());
    return ChildStream{std::move(child), std::move(ours)};
}

struct AttributeListDeleter {
    void operator()(LPPROC_THREAD_ATTRIBUTE_LIST list) const {
        ::DeleteProcThreadAttributeList(list);
        ::operator delete(list);
    }
};
using AttributeList = std::unique_ptr<std::remove_pointer_t<LPPROC_THREAD_ATTRIBUTE_LIST>, AttributeListDeleter>;

// The handles the child inherits and, given one, the job it is created in.
// `handles` and `job` must outlive the list.
Result<AttributeList> attribute_list(std::vector<HANDLE>& handles, HANDLE* job) {
    const DWORD count = job != nullptr ? 2 : 1;
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, count, 0, &size);
    auto* raw = static_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(::operator new(size, std::nothrow));
    if (raw == nullptr) return std::unexpected(os_error(win_error::not_enough_memory));
    if (!::InitializeProcThreadAttributeList(raw, count, 0, &size)) {
        const OsError error = last_error();
        ::operator delete(raw);
        return std::unexpected(error);
    }
    AttributeList list(raw);
    if (!::UpdateProcThreadAttribute(list.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                     handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
        return std::unexpected(last_error());
    }
    if (job != nullptr &&
        !::UpdateProcThreadAttribute(list.get(), 0, PROC_THREAD_ATTRIBUTE_JOB_LIST, job, sizeof(HANDLE), nullptr,
                                     nullptr)) {
        return std::unexpected(last_error());
    }
    return list;
}

struct ChildStreams {
    ChildStream in;
    ChildStream out;
    ChildStream err;
};

Result<PROCESS_INFORMATION> create(const std::wstring& program, std::wstring& line, const ChildStreams& streams,
                                   HANDLE job) {
    std::vector<HANDLE> handles{streams.in.child.get(), streams.out.child.get(), streams.err.child.get()};
    auto list = attribute_list(handles, job != nullptr ? &job : nullptr);
    if (!list) return failure_of(list);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = handles[0];
    startup.StartupInfo.hStdOutput = handles[1];
    startup.StartupInfo.hStdError = handles[2];
    startup.lpAttributeList = list->get();

    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                          CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &startup.StartupInfo,
                          &info)) {
        return std::unexpected(last_error());
    }
    return info;
}

}  // namespace

Handle kill_on_close_job() {
    Handle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job.valid()) return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        return Handle();  // a job that would let its processes outlive us is none
    }
    return job;
}

Result<Started> start_process(const std::wstring& program, std::wstring line, Stream in, Stream out, Stream err,
                              HANDLE job) {
    auto input = make_stream(in, STD_INPUT_HANDLE);
    if (!input) return failure_of(input);
    auto output = make_stream(out, STD_OUTPUT_HANDLE);
    if (!output) return failure_of(output);
    auto error = make_stream(err, STD_ERROR_HANDLE);
    if (!error) return failure_of(error);
    ChildStreams streams{std::move(*input), std::move(*output), std::move(*error)};

    // The command line may be changed by CreateProcessW: each try has its own.
    std::wstring first_line = line;
    auto created = create(program, first_line, streams, job);
    const bool in_job = created && job != nullptr;
    if (!created && job != nullptr) created = create(program, line, streams, nullptr);
    if (!created) return failure_of(created);
    Handle process(created->hProcess);
    const Handle thread(created->hThread);
    return Started{std::move(process), std::move(streams.out.ours), std::move(streams.err.ours), in_job};
}

}  // namespace norvik::platform::win32
