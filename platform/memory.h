// System blocks, the game's tagged memory pool and the numbered big pools.
#pragma once
#include <cstdint>

void* f_malloc(uint32_t size);
void* ResizeSystemBlock(void* block, uint32_t size);
void f_free(void* block);

void CreateMemoryPool();
// The same with another pool size, for tests and tools.
void CreateMemoryPoolSized(uint32_t size);
void DestroyMemoryPool();
void* memAlloc(uint8_t tag, uint32_t size);
void* f_memAlloc_1(uint32_t size);
void memFree(void* payload);
void* memReAlloc(void* payload, uint32_t new_size);
uint32_t memResize(void* payload, uint32_t new_size, uint32_t minimum);
uint32_t memTotalSize();
uint32_t memTotalFree();
uint32_t memLargestFree();
void MemDump();

void* memPoolAlloc(int n, uint32_t size);
void* memPoolReserve(int n, uint32_t size);
void memPoolCommit(int n, uint32_t used);
int32_t memPoolTrim(int n);
void memPoolFree(int n);
bool memPoolExists(); // true between CreateMemoryPool and DestroyMemoryPool
