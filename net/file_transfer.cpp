// File transfer: the client asks for the level or tileset it lacks and waits
// while the server sends it, a few chunks a frame, into the download cache.
// The server sends only the running game's own two files; every name from a
// peer is checked before anything is opened, and files are opened only as
// regular files reached without a link.
#include "net/file_transfer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "game/game_state.h"
#include "game/player_input.h"
#include "net/download_cache.h"
#include "net/net_game.h"
#include "net/net_wire.h"
#include "net/request_rates.h"
#include "platform/platform.h"
#include "resources/resources.h"

namespace {

constexpr int32_t kChunksPerFrame = 8;
constexpr int32_t kHeaderOverhead = 7;  // length, type, chunk, count, name length
constexpr int32_t kDataOverhead = 4;    // length, type, chunk
constexpr uint32_t kMostChunks = 0xFFFF;  // the header's u16 count
constexpr int kEscKey = 27;

// The extension of a checked name ("" when it has none).
const char* Extension(const char* name) {
    const char* dot = std::strrchr(name, '.');
    return dot ? dot : name + std::strlen(name);
}

// The bytes of a peer's name as a string: false when they cannot be one
// (too long for the record, or a NUL inside).
bool TakeName(NetBytes bytes, char out[TRANSFER_NAME_SIZE]) {
    std::memset(out, 0, TRANSFER_NAME_SIZE);
    if (bytes.length >= TRANSFER_NAME_SIZE || std::memchr(bytes.data, 0, bytes.length)) return false;
    std::memcpy(out, bytes.data, bytes.length);
    return true;
}

// A peer's name for a log line: printable and cut to fit.
void LogName(NetBytes bytes, char* out, size_t size) { SanitizePeerText(bytes, out, size); }

// --- Client ----------------------------------------------------------------------------------

// When the running download last moved on (its header or a block arrived),
// and the longest it waited for that so far (the log reports it).
uint32_t download_progress_time = 0;
int32_t download_longest_wait = 0;

void NoteProgress() {
    const uint32_t now = f_ms_since_start();
    const int32_t waited = MsSince(now, download_progress_time);
    if (waited > download_longest_wait) download_longest_wait = waited;
    download_progress_time = now;
}

// Ends the download and the connection: the file cannot be had.
void FailDownload() {
    ClientDisconnect();
    net_failure_reason = kDropTransfer;
}

void CompleteDownload() {
    LocalClient& c = local_client;
    if (c.download_file) f_fobj_destroy(c.download_file);
    c.download_file = nullptr;
    c.download_active = 0;
    const uint32_t elapsed = f_ms_since_start() - c.download_start + 1;
    c.download_start = elapsed;
    const int64_t bytes = c.download_received;
    f_log_msg("%i bytes received in %i s : %i K/s", c.download_received, static_cast<int32_t>(elapsed / 1000),
              static_cast<int32_t>(bytes * 1000 / elapsed / 1024));
    f_log_msg("Downloaded %s in %u ms, the longest wait for a block %i ms", c.download_name, elapsed,
              download_longest_wait);
}

void ReceiveHeader(const FileDataPacket& header) {
    LocalClient& c = local_client;
    // A header nobody asked for opens nothing.
    if (!c.download_active) return;
    // A header in the middle of the file starts it again.
    ClientAbandonDownload();
    c.download_received = 0;
    c.download_chunks = header.chunk_count;
    char name[TRANSFER_NAME_SIZE];
    char form[TRANSFER_NAME_SIZE];
    // Only the name asked for is written, and only inside the cache.
    const bool named = TakeName(header.name, name) && TransferFileName(name, form) &&
                       strcasecmp(form, c.download_name) == 0;
    // The most the header lets the file hold; the cache makes room for that
    // before a byte is written, or refuses a file larger than its bound.
    const int64_t most = int64_t{c.download_chunks} * FILE_CHUNK_DATA;
    if (named && !DownloadCacheMakeRoom(c.download_name, most)) {
        f_log_msg("The server's file %s of up to %lld bytes does not fit the download cache's %lld bytes, aborting",
                  c.download_name, static_cast<long long>(most), static_cast<long long>(DownloadCacheBound()));
        FailDownload();
        return;
    }
    if (named) {
        MakeFolderOf(kCacheFiles);
        c.download_file = f_fobj_create_plain(DownloadCacheFolder(), c.download_name);
    }
    if (!c.download_file) {
        char shown[TRANSFER_NAME_SIZE + 8];
        LogName(header.name, shown, sizeof shown);
        f_log_msg("Could not open file %s for downloading content", shown);
        FailDownload();
        return;
    }
    fileSoftErrorsOn(c.download_file);
    NoteProgress();
    // Nothing follows a header of no data chunks: the (empty) file is complete.
    if (c.download_chunks == 0) CompleteDownload();
}

void ReceiveData(const FileDataPacket& chunk) {
    LocalClient& c = local_client;
    if (!c.download_file) return;
    if (chunk.chunk > c.download_chunks) {
        f_log_msg("ClientReceiveFileChunk: chunk %u of a file of %u chunks", chunk.chunk, c.download_chunks);
        FailDownload();
        return;
    }
    const int64_t announced = int64_t{c.download_chunks} * FILE_CHUNK_DATA;
    const uint32_t length = chunk.data.length;
    // The file never grows past a block a chunk, nor past what the header announced.
    if (length > FILE_CHUNK_DATA || c.download_received + int64_t{length} > announced) {
        f_log_msg("ClientReceiveFileChunk: %s grows past the %lld bytes announced, aborting", c.download_name,
                  static_cast<long long>(announced));
        FailDownload();
        return;
    }
    if (length > 0) {
        if (!fileWrite(c.download_file, chunk.data.data, length)) {
            f_log_msg("ClientReceiveFileChunk: could not write %s/%s", DownloadCacheFolder(), c.download_name);
            FailDownload();
            return;
        }
        c.download_received += static_cast<int32_t>(length);
    }
    NoteProgress();
    if (length == FILE_CHUNK_DATA && chunk.chunk < c.download_chunks) return;
    // The last block ends the file: less than the last announced block is a file cut short.
    if (c.download_received <= announced - FILE_CHUNK_DATA) {
        f_log_msg("ClientReceiveFileChunk: %s ends after %i bytes, short of the %u blocks announced, aborting",
                  c.download_name, c.download_received, c.download_chunks);
        FailDownload();
        return;
    }
    CompleteDownload();
}

// --- Server ----------------------------------------------------------------------------------

void EndUpload(NetClientRecord& record) {
    if (record.upload_file) f_fobj_destroy(record.upload_file);
    record.upload_file = nullptr;
    record.upload_size = 0;
}

// Chunk 0: opens the file and sends the header, waiting. False when the client was dropped.
bool SendHeader(int32_t client) {
    NetClientRecord& record = net_clients[client];
    if (record.upload_file) f_fobj_destroy(record.upload_file);
    record.upload_file = f_fobj_open_plain(nullptr, record.upload_name);
    if (!record.upload_file) {
        f_log_msg("Server_Upload:could not open file for sending to client!");
        DropClient(client, kDropTransfer);
        return false;
    }
    fileSoftErrorsOn(record.upload_file);
    const uint32_t size = f_fobj_get_size(record.upload_file);
    const uint64_t chunks = (uint64_t{size} + FILE_CHUNK_DATA - 1) / FILE_CHUNK_DATA;
    // The header counts chunks in 16 bits: a larger file cannot be announced.
    if (chunks > kMostChunks) {
        f_log_msg("Server_Upload: %s is too large to send (%u bytes)", record.upload_name, size);
        DropClient(client, kDropTransfer);
        return false;
    }
    record.upload_size = static_cast<int32_t>(size);
    record.upload_sent = 0;
    uint8_t packet[STREAM_PACKET_MAX];
    static_assert(kHeaderOverhead + TRANSFER_NAME_SIZE <= STREAM_PACKET_MAX, "a file header holds the longest name");
    const size_t name_length = strnlen(record.upload_name, TRANSFER_NAME_SIZE - 1);
    packet[1] = st_SC_FILEDATA;
    PutU16(packet + 2, 0);
    PutU16(packet + 4, static_cast<uint32_t>(chunks));
    packet[6] = static_cast<uint8_t>(name_length);
    std::memcpy(packet + kHeaderOverhead, record.upload_name, name_length);
    if (!NetSendPrivateSecurePacket(record.stream, packet, static_cast<uint32_t>(kHeaderOverhead + name_length))) {
        DropClient(client, kDropTransfer);
        return false;
    }
    record.upload_chunk = 1;
    // An empty file is all in its header.
    if (size == 0) {
        NoteFileSent(client, record.upload_name);
        EndUpload(record);
    }
    return true;
}

enum class ChunkResult { kSent, kRefused, kDropped };

// Chunk n: the file's next bytes, not waiting; a stream that cannot take them
// now gets the same bytes in a later frame.
ChunkResult SendData(int32_t client) {
    NetClientRecord& record = net_clients[client];
    const int32_t rest = record.upload_size - record.upload_sent;
    if (rest <= 0 || !record.upload_file) {
        DropClient(client, kDropTransfer);
        return ChunkResult::kDropped;
    }
    const int32_t count = rest < FILE_CHUNK_DATA ? rest : FILE_CHUNK_DATA;
    uint8_t packet[kDataOverhead + FILE_CHUNK_DATA];
    if (!fileRead(record.upload_file, packet + kDataOverhead, static_cast<uint32_t>(count))) {
        f_log_msg("Server_Upload: could not read %s", record.upload_name);
        DropClient(client, kDropTransfer);
        return ChunkResult::kDropped;
    }
    packet[1] = st_SC_FILEDATA;
    PutU16(packet + 2, record.upload_chunk);
    if (!NetTrySendSecurePacket(record.stream, packet, static_cast<uint32_t>(kDataOverhead + count))) {
        fileSeekRelative(record.upload_file, -count);
        return ChunkResult::kRefused;
    }
    ++record.upload_chunk;
    record.upload_sent += count;
    if (record.upload_sent >= record.upload_size) {
        NoteFileSent(client, record.upload_name);
        EndUpload(record);
    }
    return ChunkResult::kSent;
}

} // namespace

bool TransferFileName(const char* name, char out[TRANSFER_NAME_SIZE]) {
    if (!CheckServerFileName(name)) return false;
    const char* added = *Extension(name) ? "" : ".w7l";
    const int n = std::snprintf(out, TRANSFER_NAME_SIZE, "%s%s", name, added);
    return n > 0 && n < TRANSFER_NAME_SIZE;
}

bool TilesetTransferName(const char* name, char* out, size_t size) {
    if (!name || !out || size == 0) return false;
    const char* extension = Extension(name);
    const size_t base = static_cast<size_t>(extension - name);
    bool ok = false;
    char form[64];
    if (strcasecmp(extension, ".w7t") == 0) ok = std::snprintf(form, sizeof form, "%s", name) < static_cast<int>(size);
    else if (base < sizeof form - 5)
        ok = std::snprintf(form, sizeof form, "%.*s.w7t", static_cast<int>(base), name) < static_cast<int>(size);
    // out may be name itself: it is left as it is then.
    if (ok) std::snprintf(out, size, "%s", form);
    else if (out != name) std::snprintf(out, size, "%s", name);
    return ok;
}

bool ServerFileRequestAllowed(const uint8_t* packet, char name[TRANSFER_NAME_SIZE]) {
    StreamPacket decoded;
    char asked[TRANSFER_NAME_SIZE];
    if (DecodeStreamPacket(packet, packet[0], &decoded) || decoded.type != st_CS_FILEREQUEST ||
        !TakeName(decoded.file_request, asked) || !TransferFileName(asked, name))
        return false;
    char level[sizeof level_state.current_level_file + 1] = {};
    std::memcpy(level, level_state.current_level_file, sizeof level_state.current_level_file);
    char level_form[TRANSFER_NAME_SIZE];
    if (TransferFileName(level, level_form) && strcasecmp(name, level_form) == 0) return true;
    char tileset[sizeof level_info.tileset + 1] = {};
    std::memcpy(tileset, level_info.tileset, sizeof level_info.tileset);
    char tileset_form[TRANSFER_NAME_SIZE];
    return CheckServerFileName(tileset) && TilesetTransferName(tileset, tileset_form, sizeof tileset_form) &&
           strcasecmp(name, tileset_form) == 0;
}

void ServerHandleFileRequest(int32_t client) {
    NetClientRecord& record = net_clients[client];
    char name[TRANSFER_NAME_SIZE];
    if (!ServerFileRequestAllowed(record.stream_buffer, name)) {
        char shown[TRANSFER_NAME_SIZE + 8];
        const uint8_t length = record.stream_buffer[0];
        LogName({record.stream_buffer + 3, length > 3 ? length - 3u : 0u}, shown, sizeof shown);
        f_log_msg("Server: client %i asked for the file \"%s\", which this game does not serve", client, shown);
        DropClient(client, kDropTransfer);
        return;
    }
    // Each file once a level, unless its upload did not end; and no faster than the rate.
    if (!AllowFileRequest(client, name, f_ms_since_start())) return;
    // A new request replaces the upload that runs.
    EndUpload(record);
    std::memcpy(record.upload_name, name, TRANSFER_NAME_SIZE);
    record.upload_sent = 0;
    record.upload_chunk = 0;
    record.upload_size = 1;
}

void Server_Upload(int32_t client) {
    if (client < 1 || client >= NET_CLIENT_RECORDS) return;
    NetClientRecord& record = net_clients[client];
    if (!record.stream || record.upload_size == 0) return;
    for (int32_t sent = 0; sent < kChunksPerFrame && record.upload_size != 0; ++sent) {
        if (record.upload_chunk == 0) {
            if (!SendHeader(client)) return;
            continue;
        }
        const ChunkResult result = SendData(client);
        if (result == ChunkResult::kDropped) return;
        if (result == ChunkResult::kRefused) break;
    }
    record.last_heard = f_ms_since_start();
}

// --- Client ------------------------------------------------------------------------------------

void ClientAbandonDownload() {
    LocalClient& c = local_client;
    if (!c.download_file) return;
    f_fobj_destroy(c.download_file);
    c.download_file = nullptr;
    // Part of a file is no file: nothing of it is kept.
    DownloadCacheDelete(c.download_name);
}

void ClientReceiveFileChunk() {
    StreamPacket packet;
    const uint8_t* bytes = local_client.stream_buffer;
    if (DecodeStreamPacket(bytes, bytes[0], &packet) || packet.type != st_SC_FILEDATA) return;
    if (packet.file_data.chunk == 0) ReceiveHeader(packet.file_data);
    else ReceiveData(packet.file_data);
}

bool ClientDownloadFile(const char* name) {
    LocalClient& c = local_client;
    c.download_start = f_ms_since_start();
    f_msg_cb_handler1();
    FlushKeyboardKeepingPresses();
    char form[TRANSFER_NAME_SIZE];
    bool sent = false;
    if (c.stream && name && TransferFileName(name, form)) {
        uint8_t packet[3 + TRANSFER_NAME_SIZE];
        const size_t length = std::strlen(form);
        packet[1] = st_CS_FILEREQUEST;
        packet[2] = static_cast<uint8_t>(length);
        std::memcpy(packet + 3, form, length);
        std::memcpy(c.download_name, form, TRANSFER_NAME_SIZE);
        sent = NetSendPrivateSecurePacket(c.stream, packet, static_cast<uint32_t>(3 + length));
    } else {
        f_log_msg("ClientDownloadFile: cannot ask the server for \"%.40s\"", name ? name : "");
    }
    uint8_t reason = kDropTransfer;
    if (sent) {
        c.download_active = 1;
        c.download_received = 0;
        c.download_chunks = 0;
        download_progress_time = f_ms_since_start();
        download_longest_wait = 0;
        f_log_msg("Downloading [%s]", form);
        for (;;) {
            // Each block that arrives ends the sleep.
            f_wait_for_tick(f_get_timer_ticks() + 1);
            f_msg_cb_handler1();
            ClientReadStream();
            if (!c.download_active) return true;
            // A closed connection brings nothing more.
            if (!c.stream) break;
            if (key_down[kEscKey] || quit_requested) break;
            if (MsSince(f_ms_since_start(), download_progress_time) > client_wait_limits.download_ms) {
                f_log_msg("ClientDownloadFile: nothing of %s arrived for %i ms, aborting", form,
                          client_wait_limits.download_ms);
                reason = kFailTimeOut;
                break;
            }
        }
    }
    c.download_active = 0;
    ClientDisconnect();
    net_failure_reason = reason;
    return false;
}
