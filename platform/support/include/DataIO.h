// Byte streams: BDataIO (sequential), BPositionIO (random access), and two
// in-memory streams, BMemoryIO over a caller's fixed buffer and BMallocIO,
// which grows its own.
//
// Read and Write answer the number of bytes moved (0 at the end) or a negative
// status. BPositionIO implements Read/Write over ReadAt/WriteAt and its own
// position, so a subclass only supplies the positioned calls.
#pragma once

#include <SupportDefs.h>

#include <sys/types.h>

class BDataIO {
public:
    BDataIO() = default;
    virtual ~BDataIO();

    BDataIO(const BDataIO&) = delete;
    BDataIO& operator=(const BDataIO&) = delete;

    virtual ssize_t Read(void* buffer, size_t size);
    virtual ssize_t Write(const void* buffer, size_t size);
    virtual status_t Flush();

    // Loop until every byte is moved: B_OK, B_IO_ERROR when the stream ends
    // early, or the stream's own error. The count moved goes to *bytes....
    status_t ReadExactly(void* buffer, size_t size, size_t* bytesRead = nullptr);
    status_t WriteExactly(const void* buffer, size_t size, size_t* bytesWritten = nullptr);
};

class BPositionIO : public BDataIO {
public:
    BPositionIO() = default;
    ~BPositionIO() override;

    ssize_t Read(void* buffer, size_t size) override;
    ssize_t Write(const void* buffer, size_t size) override;

    virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) = 0;
    virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) = 0;

    // seekMode is SEEK_SET, SEEK_CUR or SEEK_END; answers the new position
    // or a negative status (B_BAD_VALUE for a position before the start).
    virtual off_t Seek(off_t position, uint32 seekMode) = 0;
    virtual off_t Position() const = 0;

    virtual status_t SetSize(off_t size);
    virtual status_t GetSize(off_t* size) const;

    status_t ReadAtExactly(off_t position, void* buffer, size_t size, size_t* bytesRead = nullptr);
    status_t WriteAtExactly(off_t position, const void* buffer, size_t size,
                            size_t* bytesWritten = nullptr);
};

// A stream over a buffer the caller owns; it never grows past the buffer's
// length. The const constructor makes a read-only stream (writes answer
// B_NOT_ALLOWED).
class BMemoryIO : public BPositionIO {
public:
    BMemoryIO(void* buffer, size_t length);
    BMemoryIO(const void* buffer, size_t length);
    ~BMemoryIO() override;

    ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
    ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
    off_t Seek(off_t position, uint32 seekMode) override;
    off_t Position() const override { return fPosition; }
    // Shrinks or grows the used length within the buffer's capacity.
    status_t SetSize(off_t size) override;

private:
    bool fReadOnly;
    char* fBuffer; // borrowed from the caller
    size_t fLength;
    size_t fBufferSize;
    off_t fPosition = 0;
};

// A stream into memory it allocates, growing in multiples of the block size.
class BMallocIO : public BPositionIO {
public:
    BMallocIO();
    ~BMallocIO() override;

    ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
    ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
    off_t Seek(off_t position, uint32 seekMode) override;
    off_t Position() const override { return fPosition; }
    status_t SetSize(off_t size) override;

    void SetBlockSize(size_t blockSize);
    // The bytes written so far; valid until the next write or SetSize.
    const void* Buffer() const { return fData; }
    size_t BufferLength() const { return fLength; }

private:
    status_t Reserve(size_t size);

    size_t fBlockSize = 256;
    size_t fMallocSize = 0;
    size_t fLength = 0;
    char* fData = nullptr; // owned (malloc'd)
    off_t fPosition = 0;
};
