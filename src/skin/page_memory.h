#pragma once

#include <cstddef>
#include <cstdint>

// Anonymous page mappings for library images: reserve, protect, decommit, release. Protections
// are the mmap PROT_* bits.
namespace qv::skin {

std::size_t page_size();

// Maps `size` read-write zero bytes at exactly `preferred` when that range is free (and page
// aligned), otherwise anywhere. Gives nullptr on failure.
std::uint8_t* map_pages(std::uint64_t preferred, std::size_t size);

bool protect_pages(std::uint8_t* address, std::size_t size, int protection);

// Drops the pages' contents and makes them inaccessible; the range stays reserved.
bool decommit_pages(std::uint8_t* address, std::size_t size);

void unmap_pages(std::uint8_t* address, std::size_t size);

// Mappings made by map_pages and not yet released.
std::size_t live_mappings();

}  // namespace qv::skin
