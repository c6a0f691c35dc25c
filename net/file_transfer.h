// File transfer: a client downloads the running level and its tileset from
// the server into its download cache, chunk by chunk over the stream.
#pragma once
#include <cstddef>
#include <cstdint>

#include "net/net_records.h"

// The one form both sides compare, open and write a transferred name in: the
// name with ".w7l" added when it has no extension (a level). False when the
// name is not a checked server file name or the form does not fit 31 characters.
bool TransferFileName(const char* name, char out[TRANSFER_NAME_SIZE]);
// A tileset's name in the ".w7t" form its reader opens: ".w7t" added when it
// has no extension, a ".w7l" replaced; one already in ".w7t" is kept as it
// is. The name is copied unchanged (and false returned) when the form does
// not fit size.
bool TilesetTransferName(const char* name, char* out, size_t size);

// The server's check of a file request (packet 21 at packet): true with the
// name in its transfer form when it is the running level's file or its
// tileset's, compared ignoring case.
bool ServerFileRequestAllowed(const uint8_t* packet, char name[TRANSFER_NAME_SIZE]);
// Packet 21 from the client: starts the upload, or drops the client with reason 6.
void ServerHandleFileRequest(int32_t client);

// Handles the packet 20 at the start of the client's stream buffer.
void ClientReceiveFileChunk();
// Closes the file of a download that did not complete and removes it from
// the cache (the connection ends, the download fails or is left).
void ClientAbandonDownload();
