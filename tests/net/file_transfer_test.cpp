// File transfer on the loopback network: the server's request check and
// upload against a raw client, and the client's download into "cache"
// against a raw server; each test runs in a folder of its own.
#include "net/file_transfer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "game/game_state.h"
#include "net/download_cache.h"
#include "net/request_rates.h"
#include "resources/resources.h"
#include "tests/net/net_game_fixture.h"
#include "tests/support/kept_value.h"
#include "tests/support/work_folder.h"

namespace net_game_test {
namespace {

namespace fs = std::filesystem;

std::string Content(size_t size, uint8_t seed = 1) {
    std::string s(size, 0);
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + seed + i / 251) & 0xFF);
    return s;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t OpenDescriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

std::string Request(const std::string& name) {
    return Packet(st_CS_FILEREQUEST, std::string(1, static_cast<char>(name.size())) + name);
}

std::string U16(uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

std::string Header(const std::string& name, uint32_t chunks) {
    return Packet(st_SC_FILEDATA, U16(0) + U16(chunks) + std::string(1, static_cast<char>(name.size())) + name);
}

std::string Data(uint32_t chunk, const std::string& bytes) { return Packet(st_SC_FILEDATA, U16(chunk) + bytes); }

// The file as the server sends it: a header and the data chunks.
std::string FilePackets(const std::string& name, const std::string& content) {
    const uint32_t chunks = static_cast<uint32_t>((content.size() + 123) / 124);
    std::string s = Header(name, chunks);
    for (uint32_t c = 1; c <= chunks; ++c) s += Data(c, content.substr((c - 1) * 124, 124));
    return s;
}

bool LogStartsWith(const std::string& prefix) {
    for (const std::string& l : NetLogLines())
        if (l.rfind(prefix, 0) == 0) return true;
    return false;
}

// What a raw client received of one upload: the header's count and name and
// the data chunks in order, each checked to carry the next number.
struct Upload {
    bool header = false;
    uint32_t chunks = 0;
    std::string name;
    std::string data;
    uint32_t data_chunks = 0;
    bool in_order = true;
};

Upload ReadUpload(const std::vector<std::string>& packets) {
    Upload u;
    for (const std::string& p : packets) {
        if (static_cast<uint8_t>(p[1]) != st_SC_FILEDATA) continue;
        const uint32_t chunk = static_cast<uint8_t>(p[2]) | static_cast<uint8_t>(p[3]) << 8;
        if (chunk == 0) {
            u = Upload{};
            u.header = true;
            u.chunks = static_cast<uint8_t>(p[4]) | static_cast<uint8_t>(p[5]) << 8;
            u.name = p.substr(7, static_cast<uint8_t>(p[6]));
            continue;
        }
        if (chunk != u.data_chunks + 1) u.in_order = false;
        u.data_chunks = chunk;
        u.data += p.substr(4);
    }
    return u;
}

// --- Server ----------------------------------------------------------------------------------

class FileTransferServer : public NetServerFixture {
protected:
    void SetUp() override {
        folder_.emplace("file_transfer_server");
        std::memset(level_info.tileset, 0, sizeof level_info.tileset);
        std::strcpy(level_info.tileset, "Demo");
        NetServerFixture::SetUp();
    }
    void TearDown() override {
        NetServerFixture::TearDown();
        std::memset(level_info.tileset, 0, sizeof level_info.tileset);
        folder_.reset();
    }
    fs::path Path(const char* name) const { return folder_->path() / name; }
    // A raw client that joined, and its number; its packets so far are dropped.
    RawPeer Joined(int32_t* client) {
        RawPeer peer = Connect();
        EXPECT_TRUE(JoinWith(&peer, {"Getter"}));
        *client = ClientOf(peer);
        EXPECT_GT(*client, 0);
        peer.received.clear();
        return peer;
    }
    // Frames until the client's upload ended or it was dropped.
    bool ServeUpload(RawPeer* peer, int32_t client) {
        return Serve({peer}, [&] {
            return (net_clients[client].upload_size == 0 && net_clients[client].upload_chunk > 0) ||
                   !net_clients[client].stream;
        });
    }

    // As after a level change, for a client that asked for nothing before: a
    // file goes once a level, and a few at once.
    static void NewLevel(int32_t client) {
        ForgetFilesSent();
        ResetRequestRates(client);
    }

    std::optional<ScopedWorkFolder> folder_;
};

// Sizes at the chunk boundary and one above, an empty file and a longer one;
// the level asked for without its extension and in another case.
TEST_F(FileTransferServer, SendsTheRunningLevelInChunksOfAtMostEightAFrame) {
    int32_t client = 0;
    RawPeer peer = Joined(&client);
    ASSERT_GT(client, 0);
    for (size_t size : {124u, 125u, 0u, 2000u}) {
        SCOPED_TRACE(size);
        const std::string content = Content(size);
        WriteFile(Path("NETTEST.W7L"), content);
        NewLevel(client);
        peer.received.clear();
        net_clients[client].upload_chunk = 0;
        ASSERT_TRUE(peer.Send(Request("nettest")));
        size_t seen = 0;
        ASSERT_TRUE(Serve({&peer}, [&] {
            size_t now = 0;
            for (const std::string& p : peer.Packets()) now += static_cast<uint8_t>(p[1]) == st_SC_FILEDATA;
            EXPECT_LE(now - seen, 8u);
            seen = now;
            return net_clients[client].upload_chunk > 0 && net_clients[client].upload_size == 0;
        }));
        ASSERT_TRUE(Serve({&peer}, [&] { return ReadUpload(peer.Packets()).data.size() == size; }, 500) || size == 0);
        const Upload u = ReadUpload(peer.Packets());
        EXPECT_TRUE(u.header);
        EXPECT_EQ(u.name, "nettest.w7l");
        EXPECT_EQ(u.chunks, (size + 123) / 124);
        EXPECT_EQ(u.data_chunks, u.chunks);
        EXPECT_TRUE(u.in_order);
        EXPECT_TRUE(u.data == content);
        EXPECT_EQ(net_clients[client].upload_file, nullptr);
        EXPECT_FALSE(peer.HasType(st_SC_DISCONNECT));
    }
    // The tileset under the name its reader opens.
    WriteFile(Path("Demo.w7t"), Content(300, 5));
    peer.received.clear();
    net_clients[client].upload_chunk = 0;
    ASSERT_TRUE(peer.Send(Request("DEMO.W7T")));
    ASSERT_TRUE(ServeUpload(&peer, client));
    ASSERT_TRUE(Serve({&peer}, [&] { return ReadUpload(peer.Packets()).data.size() == 300; }));
    EXPECT_EQ(ReadUpload(peer.Packets()).name, "DEMO.W7T");
    EXPECT_TRUE(ReadUpload(peer.Packets()).data == Content(300, 5));
    // A level hosted under a name without extension is served as its ".w7l" file.
    std::strcpy(level_state.current_level_file, "nettest");
    NewLevel(client);
    peer.received.clear();
    net_clients[client].upload_chunk = 0;
    ASSERT_TRUE(peer.Send(Request("NETTEST.W7L")));
    ASSERT_TRUE(ServeUpload(&peer, client));
    ASSERT_TRUE(Serve({&peer}, [&] { return ReadUpload(peer.Packets()).data.size() == 2000; }));
    EXPECT_EQ(ReadUpload(peer.Packets()).name, "NETTEST.W7L");
    EXPECT_TRUE(ReadUpload(peer.Packets()).data == Content(2000));
}

// Anything but the running level and its tileset drops the client with
// reason 6 before a file is opened; a served name that is no regular file
// reached without a link is not opened either.
TEST_F(FileTransferServer, RefusedRequestsDropTheClientWithReasonSix) {
    WriteFile(Path("NETTEST.W7L"), Content(200));
    for (const char* other : {"PELL2.CFG", "pell2.log", "OTHER.W7L", "Demo.w7l"}) WriteFile(Path(other), "x");
    struct Case {
        std::string packet;
        bool reaches_open;
    } cases[] = {
        {Request("../NETTEST.W7L"), false},  {Request("..\\NETTEST.W7L"), false},
        {Request("cache/NETTEST.W7L"), false}, {Request("C:NETTEST.W7L"), false},
        {Request(".."), false},                {Request("PELL2.CFG"), false},
        {Request("pell2.log"), false},         {Request("OTHER.W7L"), false},
        {Request("Demo"), false},  // the tileset's base name is a level name
        {Request(std::string("NETTEST.W7L\0x", 13)), false},
        {Request(std::string(32, 'a')), false},
        {Packet(st_CS_FILEREQUEST, std::string("\x14NETTEST.W7L")), false},  // length beyond the packet
        {Packet(st_CS_FILEREQUEST), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packet.substr(2));
        NetLogLines().clear();
        int32_t client = 0;
        RawPeer peer = Joined(&client);
        ASSERT_GT(client, 0);
        ASSERT_TRUE(peer.Send(c.packet));
        ASSERT_TRUE(Serve({&peer}, [&] { return !net_clients[client].stream; }));
        ASSERT_TRUE(Serve({&peer}, [&] { return peer.HasType(st_SC_DISCONNECT) || peer.closed; }));
        EXPECT_EQ(peer.First(st_SC_DISCONNECT), Disconnect(6, static_cast<uint8_t>(client)));
        EXPECT_FALSE(NetLogHas("Server_Upload:could not open file for sending to client!"));
        EXPECT_FALSE(ReadUpload(peer.Packets()).header);
    }

    // Served names whose file cannot be opened as it should.
    WriteFile(Path("real.w7l"), Content(200));
    struct OpenCase {
        const char* what;
        void (*make)(const fs::path&);
    } open_cases[] = {
        {"missing", [](const fs::path& p) { fs::remove(p); }},
        {"link", [](const fs::path& p) { fs::create_symlink("real.w7l", p); }},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"fifo", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
    };
    for (const OpenCase& c : open_cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Path("NETTEST.W7L"));
        c.make(Path("NETTEST.W7L"));
        NetLogLines().clear();
        int32_t client = 0;
        RawPeer peer = Joined(&client);
        ASSERT_GT(client, 0);
        ASSERT_TRUE(peer.Send(Request("NETTEST.W7L")));
        ASSERT_TRUE(Serve({&peer}, [&] { return peer.HasType(st_SC_DISCONNECT) || peer.closed; }));
        EXPECT_EQ(peer.First(st_SC_DISCONNECT), Disconnect(6, static_cast<uint8_t>(client)));
        EXPECT_TRUE(NetLogHas("Server_Upload:could not open file for sending to client!"));
        EXPECT_FALSE(ReadUpload(peer.Packets()).header);
    }
    EXPECT_EQ(ReadFile(Path("real.w7l")), Content(200));
}

// A file sent in full goes once a level: asked again, it is refused and
// counted; after a level change it goes again, and the eighth refusal drops
// the client with reason 13.
TEST_F(FileTransferServer, AFileSentInFullIsRefusedUntilTheNextLevel) {
    WriteFile(Path("NETTEST.W7L"), Content(300));
    int32_t client = 0;
    RawPeer peer = Joined(&client);
    ASSERT_GT(client, 0);
    ASSERT_TRUE(peer.Send(Request("NETTEST.W7L")));
    ASSERT_TRUE(ServeUpload(&peer, client));
    ASSERT_TRUE(Serve({&peer}, [&] { return ReadUpload(peer.Packets()).data.size() == 300; }));
    const uint32_t refused = net_requests_refused;
    std::string again;
    for (int i = 0; i < 7; ++i) again += Request("nettest.w7l");
    ASSERT_TRUE(peer.Send(again));
    ASSERT_TRUE(Serve({&peer}, [&] { return net_requests_refused == refused + 7; }));
    for (int i = 0; i < 5; ++i) Frame();
    peer.Poll();
    EXPECT_EQ(peer.CountOf(st_SC_FILEDATA), 4);  // the header and three chunks, once
    EXPECT_EQ(net_clients[client].upload_size, 0);
    ForgetFilesSent();
    ASSERT_TRUE(peer.Send(Request("NETTEST.W7L")));
    ASSERT_TRUE(ServeUpload(&peer, client));
    ASSERT_TRUE(Serve({&peer}, [&] { return peer.CountOf(st_SC_FILEDATA) == 8; }));
    ASSERT_TRUE(peer.Send(Request("NETTEST.W7L")));
    ASSERT_TRUE(Serve({&peer}, [&] { return peer.HasType(st_SC_DISCONNECT) || peer.closed; }));
    EXPECT_EQ(peer.Packets().back(), Disconnect(kDropFlooding, static_cast<uint8_t>(client)));
    EXPECT_TRUE(NetLogHas("Server: client " + std::to_string(client) + " sent file requests too often; dropped"));
}

TEST_F(FileTransferServer, ASecondRequestClosesTheFirstFile) {
    WriteFile(Path("NETTEST.W7L"), Content(20000));
    WriteFile(Path("Demo.w7t"), Content(500, 9));
    int32_t client = 0;
    RawPeer peer = Joined(&client);
    ASSERT_GT(client, 0);
    const size_t descriptors = OpenDescriptors();
    ASSERT_TRUE(peer.Send(Request("NETTEST.W7L")));
    ASSERT_TRUE(Serve({&peer}, [&] { return net_clients[client].upload_file != nullptr; }));
    EXPECT_EQ(OpenDescriptors(), descriptors + 1);
    ASSERT_TRUE(peer.Send(Request("Demo.w7t")));
    ASSERT_TRUE(Serve({&peer}, [&] { return std::strcmp(net_clients[client].upload_name, "Demo.w7t") == 0; }));
    ASSERT_TRUE(ServeUpload(&peer, client));
    ASSERT_TRUE(Serve({&peer}, [&] { return ReadUpload(peer.Packets()).data.size() == 500; }));
    EXPECT_EQ(OpenDescriptors(), descriptors);
    const Upload u = ReadUpload(peer.Packets());
    EXPECT_EQ(u.name, "Demo.w7t");
    EXPECT_EQ(u.chunks, 5u);
    EXPECT_TRUE(u.in_order);
    EXPECT_TRUE(u.data == Content(500, 9));
}

// A client that reads nothing fills its stream: the chunk that does not fit
// is read again from the same place and goes out whole once there is room.
TEST_F(FileTransferServer, ARefusedChunkIsReadAgainFromTheSamePlace) {
    const std::string content = Content(70000);
    WriteFile(Path("NETTEST.W7L"), content);
    int32_t client = 0;
    RawPeer peer = Joined(&client);
    ASSERT_GT(client, 0);
    NetClientRecord& record = net_clients[client];
    ASSERT_TRUE(peer.Send(Request("NETTEST.W7L")));
    ASSERT_TRUE(WaitUntil([&] {
        Frame();
        return record.upload_chunk > 0;
    }));
    // The header and seven chunks went in that frame; taking just the header
    // leaves room for whole chunks only.
    ASSERT_EQ(record.upload_chunk, 8u);
    std::string header(18, 0);
    int error = 0;
    ASSERT_EQ(HostNet().receive(peer.socket.s, header.data(), 18, &error), 18);
    uint32_t last = 0;
    for (int i = 0; i < 200 && record.upload_chunk != last; ++i) {
        last = record.upload_chunk;
        Frame();
    }
    // 64 KB hold 512 chunks of 128 bytes.
    EXPECT_EQ(record.upload_chunk, 513u);
    EXPECT_EQ(record.upload_sent, 512 * 124);
    EXPECT_EQ(fileTell(record.upload_file), 512u * 124u);
    Frame();
    EXPECT_EQ(record.upload_chunk, 513u);
    EXPECT_EQ(fileTell(record.upload_file), 512u * 124u);
    peer.received = header;
    ASSERT_TRUE(ServeUpload(&peer, client));
    ASSERT_TRUE(Serve({&peer}, [&] { return ReadUpload(peer.Packets()).data.size() == content.size(); }));
    const Upload u = ReadUpload(peer.Packets());
    EXPECT_EQ(u.chunks, 565u);
    EXPECT_EQ(u.data_chunks, 565u);
    EXPECT_TRUE(u.in_order);
    EXPECT_TRUE(u.data == content);
}

// --- Client ----------------------------------------------------------------------------------

class FileTransferClientBase : public RawServerFixture {
protected:
    void SetUp() override {
        folder_.emplace("file_transfer_client");
        download_cache_bound_override = 16 << 20;
        ASSERT_NO_FATAL_FAILURE(RawServerFixture::SetUp());
        std::memset(key_down, 0, sizeof key_down);
        ASSERT_NO_FATAL_FAILURE(AcceptClient());
        server_.received.clear();
    }
    void TearDown() override {
        std::memset(key_down, 0, sizeof key_down);
        RawServerFixture::TearDown();
        folder_.reset();
    }
    fs::path Path(const char* name) const { return folder_->path() / name; }
    // Every path below the folder, relative to it.
    std::vector<std::string> Tree() const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(folder_->path()))
            out.push_back(fs::relative(e.path(), folder_->path()).string());
        std::sort(out.begin(), out.end());
        return out;
    }

    // As after a level change, for a client that asked for nothing before: a
    // file goes once a level, and a few at once.
    static void NewLevel(int32_t client) {
        ForgetFilesSent();
        ResetRequestRates(client);
    }

    std::optional<ScopedWorkFolder> folder_;
    KeptValue<int64_t> bound_{download_cache_bound_override};
};

using FileTransferClient = FileTransferClientBase;

// The request, the wait and the file in "cache" for sizes at and around the
// chunk boundary; an existing folder and a longer existing file are no trouble.
TEST_F(FileTransferClient, DownloadsTheFileIntoTheCache) {
    fs::create_directory(Path("cache"));
    WriteFile(Path("cache/nettest.w7l"), Content(5000, 3));
    for (size_t size : {124u, 125u, 0u, 1000u}) {
        SCOPED_TRACE(size);
        NetLogLines().clear();
        const std::string content = Content(size);
        // The server names the file in its own case.
        ASSERT_TRUE(server_.Send(FilePackets("NETTEST.W7L", content)));
        ASSERT_TRUE(ClientDownloadFile("nettest"));
        EXPECT_TRUE(ReadFile(Path("cache/nettest.w7l")) == content);
        EXPECT_TRUE(NetLogHas("Downloading [nettest.w7l]"));
        EXPECT_TRUE(LogStartsWith(std::to_string(size) + " bytes received in 0 s : "));
        EXPECT_EQ(local_client.download_active, 0);
        EXPECT_EQ(local_client.download_file, nullptr);
        EXPECT_EQ(local_client.download_received, static_cast<int32_t>(size));
        ASSERT_TRUE(WaitUntil([&] {
            server_.Poll();
            return server_.HasType(st_CS_FILEREQUEST);
        }));
        EXPECT_EQ(server_.First(st_CS_FILEREQUEST), Request("nettest.w7l"));
        server_.received.clear();
    }
    EXPECT_EQ(Tree(), (std::vector<std::string>{"cache", "cache/nettest.w7l"}));
    // Data after the last chunk finds no open file.
    ASSERT_TRUE(server_.Send(Header("NETTEST.W7L", 1) + Data(1, Content(124)) + Data(2, "late")));
    ASSERT_TRUE(ClientDownloadFile("NETTEST.W7L"));
    EXPECT_TRUE(ReadFile(Path("cache/nettest.w7l")) == Content(124));
    EXPECT_NE(local_client.stream, nullptr);
}

// What a server may send that ends the download with reason 6, writes
// nothing outside "cache" and leaves nothing of the file in it.
struct BadServerCase {
    const char* what;
    std::string packets;
    bool cache_is_link;
    bool close_after = false;  // the server closes the stream after the packets
};

class FileTransferBadServer : public FileTransferClientBase,
                              public ::testing::WithParamInterface<BadServerCase> {};

TEST_P(FileTransferBadServer, EndsTheDownloadWithReasonSix) {
    const BadServerCase& c = GetParam();
    if (c.cache_is_link) {
        fs::create_directory(Path("outside"));
        fs::create_directory_symlink("outside", Path("cache"));
    }
    if (!c.packets.empty()) {
        ASSERT_TRUE(server_.Send(c.packets));
    }
    if (c.packets.empty() || c.close_after) server_.socket.Close();
    EXPECT_FALSE(ClientDownloadFile("NETTEST.W7L"));
    EXPECT_EQ(net_failure_reason, 6);
    EXPECT_EQ(local_client.stream, nullptr);
    EXPECT_EQ(local_client.download_file, nullptr);
    for (const std::string& path : Tree()) {
        EXPECT_TRUE(path == "cache" || (c.cache_is_link && path == "outside")) << path;
    }
    if (c.cache_is_link) {
        EXPECT_TRUE(fs::is_empty(Path("outside")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Net, FileTransferBadServer,
    ::testing::Values(BadServerCase{"dotdot_slash", Header("../NETTEST.W7L", 1) + Data(1, "x"), false},
                      BadServerCase{"dotdot_backslash", Header("..\\NETTEST.W7L", 1) + Data(1, "x"), false},
                      BadServerCase{"other_name", Header("OTHER.W7L", 1) + Data(1, "x"), false},
                      BadServerCase{"long_name", Header(std::string(32, 'N'), 1) + Data(1, "x"), false},
                      BadServerCase{"chunk_above_count", Header("NETTEST.W7L", 2) + Data(1, Content(124)) + Data(3, "x"),
                                    false},
                      BadServerCase{"cache_is_a_link", FilePackets("NETTEST.W7L", Content(300)), true},
                      // Larger than the format lets a chunk be, or than the header announced.
                      BadServerCase{"chunk_longer_than_a_block", Header("NETTEST.W7L", 2) + Data(1, Content(200)),
                                    false},
                      BadServerCase{"more_than_announced", Header("NETTEST.W7L", 2) + Data(1, Content(124)) +
                                                               Data(1, Content(124)) + Data(1, Content(124)), false},
                      // A short block before the last announced one: the file is cut short.
                      BadServerCase{"cut_short", Header("NETTEST.W7L", 3) + Data(1, Content(124)) + Data(2, "end"),
                                    false},
                      BadServerCase{"closed_halfway", Header("NETTEST.W7L", 3) + Data(1, Content(124)), false, true},
                      BadServerCase{"stream_closed", "", false}),
    [](const ::testing::TestParamInfo<BadServerCase>& info) { return std::string(info.param.what); });

TEST_F(FileTransferClient, EscAborts) {
    key_down[27] = 1;
    EXPECT_FALSE(ClientDownloadFile("NETTEST.W7L"));
    EXPECT_EQ(net_failure_reason, 6);
    EXPECT_EQ(local_client.stream, nullptr);
    EXPECT_EQ(local_client.download_active, 0);
    EXPECT_TRUE(NetLogHas("Downloading [NETTEST.W7L]"));
}

TEST_F(FileTransferClient, QuitAborts) {
    quit_requested = 1;
    EXPECT_FALSE(ClientDownloadFile("NETTEST.W7L"));
    EXPECT_EQ(net_failure_reason, 6);
    EXPECT_EQ(local_client.stream, nullptr);
    EXPECT_FALSE(fs::exists(Path("cache")));
}

// An upload chunk goes whole or not at all: a stream without room takes
// nothing; one that takes only part of it gets the rest after a wait.
TEST_F(FileTransferClient, PacketSendsNeverLeaveHalfAPacket) {
    NET_HANDLE* stream = local_client.stream;
    std::string fill(64 * 1024 - 100, 'f');
    ASSERT_TRUE(netWrite(stream, fill.data(), static_cast<uint32_t>(fill.size()), true));
    const std::string big(101, 'b');
    std::string packet = Data(1, Content(124));
    // 100 bytes of room: the first 100 go, the rest waits for the reader.
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        while (server_.received.size() < fill.size() + packet.size()) {
            server_.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    EXPECT_TRUE(netWritePacket(stream, packet.data(), static_cast<uint32_t>(packet.size())));
    reader.join();
    EXPECT_EQ(server_.received.substr(fill.size()), packet);
    // A full stream takes nothing and is not ended.
    server_.received.clear();
    ASSERT_TRUE(netWrite(stream, fill.data(), static_cast<uint32_t>(fill.size()), true));
    ASSERT_TRUE(netWrite(stream, big.data(), 100, true));
    EXPECT_FALSE(netWritePacket(stream, packet.data(), static_cast<uint32_t>(packet.size())));
    EXPECT_FALSE(netIsClosed(stream));
    EXPECT_TRUE(WaitUntil([&] {
        server_.Poll();
        return server_.received.size() == 64u * 1024u;
    }));
    EXPECT_TRUE(netWritePacket(stream, packet.data(), static_cast<uint32_t>(packet.size())));
}

// The tileset is asked for in the form its reader opens.
TEST(FileTransferNames, TransferAndTilesetForms) {
    char out[TRANSFER_NAME_SIZE];
    ASSERT_TRUE(TransferFileName("nettest", out));
    EXPECT_STREQ(out, "nettest.w7l");
    ASSERT_TRUE(TransferFileName("Demo.W7T", out));
    EXPECT_STREQ(out, "Demo.W7T");
    EXPECT_FALSE(TransferFileName("../x.w7l", out));
    EXPECT_FALSE(TransferFileName(std::string(28, 'a').c_str(), out));  // no room for ".w7l"
    char tileset[33];
    for (auto [name, form] : {std::pair{"Demo", "Demo.w7t"}, {"JUNGLE.W7T", "JUNGLE.W7T"}, {"Odd.w7l", "Odd.w7t"}}) {
        std::snprintf(tileset, sizeof tileset, "%s", name);
        EXPECT_TRUE(TilesetTransferName(tileset, tileset, sizeof tileset));
        EXPECT_STREQ(tileset, form);
    }
}

} // namespace
} // namespace net_game_test
