// A recording client over a null device that keeps what the tests look at,
// with a gate that can hold the render thread, and a watchdog that ends a
// hung test.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Threads/Semaphore.h"

// Property names get their ids only once the registry is set up.
inline void EnsureClientRigPropertyNames()
{
    if (!ArePropertyNamesInitialized())
        InitPropertyNames();
}

class ClientRigWatchdog
{
public:
    explicit ClientRigWatchdog(int seconds)
        : m_Thread([this, seconds] {
              std::unique_lock<std::mutex> lock(m_Mutex);
              if (!m_Done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_Finished; }))
              {
                  std::fprintf(stderr, "test did not finish within %d seconds\n", seconds);
                  std::abort();
              }
          })
    {
    }
    ~ClientRigWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Finished = true;
        }
        m_Done.notify_one();
        m_Thread.join();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Done;
    bool m_Finished = false;
    std::thread m_Thread;
};

// Keeps the matrices and constant-buffer bytes it was given, notes the
// thread that created programs, and holds the calling thread inside
// SetWireframe(true) while the gate is closed.
class CapturingNullDevice : public GfxDeviceNull
{
public:
    std::vector<Matrix4x4f> worldMatrices;
    std::vector<std::vector<uint8_t>> constantBuffers;
    std::atomic<bool> gateClosed { false };
    Semaphore gate;
    bool programMadeOnMainThread = false;
    std::thread::id mainThread = std::this_thread::get_id();

    void SetWorldMatrix(const Matrix4x4f& matrix) override
    {
        GfxDeviceNull::SetWorldMatrix(matrix);
        worldMatrices.push_back(matrix);
    }
    void UpdateConstantBuffer(ConstantBufferHandle key, const void* data, int size) override
    {
        GfxDeviceNull::UpdateConstantBuffer(key, data, size);
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        constantBuffers.emplace_back(bytes, bytes + (size > 0 ? size : 0));
    }
    // Each binding as its old keys, new keys and instance count.
    std::vector<std::vector<ConstantBufferHandle>> bindings;
    void BindConstantBuffers(const ConstantBufferHandle* oldKeys, const ConstantBufferHandle* newKeys, int count,
                             int instanceCount) override
    {
        GfxDeviceNull::BindConstantBuffers(oldKeys, newKeys, count, instanceCount);
        std::vector<ConstantBufferHandle> record;
        for (int i = 0; i < count; ++i)
            record.push_back(oldKeys[i]);
        for (int i = 0; i < count; ++i)
            record.push_back(newKeys[i]);
        record.push_back(static_cast<ConstantBufferHandle>(instanceCount));
        bindings.push_back(record);
    }
    void SetWireframe(bool wire) override
    {
        GfxDeviceNull::SetWireframe(wire);
        if (wire && gateClosed.load())
            gate.WaitForSignal();
    }
    GpuProgram* CreateGpuProgram(int programType, const void* code, size_t codeSize, const GpuProgramParameters* params) override
    {
        programMadeOnMainThread = std::this_thread::get_id() == mainThread;
        return GfxDeviceNull::CreateGpuProgram(programType, code, codeSize, params);
    }

    size_t CountCalls(const char* name) const
    {
        size_t n = 0;
        for (const GfxCallRecord& r : GetCallLog())
            n += std::strcmp(r.name, name) == 0 ? 1 : 0;
        return n;
    }
};

// A client in the threading mode over a capturing device; the client's
// worker owns and deletes the device.
struct ClientRig
{
    explicit ClientRig(int mode)
    {
        EnsureClientRigPropertyNames();
        device = new CapturingNullDevice();
        client = static_cast<GfxDeviceClient*>(CreateClientGfxDeviceOver(device, mode, false));
        SetGfxDevice(client);
        device->EnableCallLog(true);
        device->ClearCallLog();
    }
    ~ClientRig()
    {
        if (device->gateClosed.exchange(false))
            device->gate.Signal();
        SetGfxDevice(nullptr);
        delete client;
    }
    ClientRig(const ClientRig&) = delete;
    ClientRig& operator=(const ClientRig&) = delete;

    // Holds the render thread until Open.
    void HoldRenderThread()
    {
        device->gateClosed = true;
        client->SetWireframe(true);
        client->GetWriter().Publish();
    }
    void Open()
    {
        device->gateClosed = false;
        device->gate.Signal();
    }
    uint32_t Written() const { return client->GetRenderThreadStream()->GetWritePosition(); }

    CapturingNullDevice* device;
    GfxDeviceClient* client;
};

inline Matrix4x4f ClientRigTranslation(float x)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.m_Data[12] = x;
    return m;
}
