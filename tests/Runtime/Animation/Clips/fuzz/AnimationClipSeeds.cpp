// Writes the seed inputs of the clip reader fuzz target: clips made by the
// data builder's clip fields, stored by the engine's own writer, once per
// reader mode.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/Runtime/Animation/Clips/fuzz/AnimationClipFuzzSupport.h"
#include "tools/databuilder/ClipAssets.h"

// Returns 2 without a folder argument, 1 if a field, file or write failed, and 0 otherwise. A
// failed field or file does not stop the run, so the other seeds are still attempted.
int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    clipfuzz::StartObjectModel();
    // One clip per entry, made of lines whose first word is the field and whose other words are
    // its arguments.
    const std::vector<std::vector<std::vector<std::string>>> clips = {
        {{"name", "Timeline"}, {"loop", "1"}, {"range", "0", "10"}, {"float", "-", "NamedObject", "m_Value", "0:0", "10:1"},
            {"event", "0.5", "Beat", "int=4"}},
        {{"compressed", "1"}, {"rotation", "Hips", "0:0,0,0,1", "0.5:0,0.3826834,0,0.9238795", "1:0,0.7071068,0,0.7071068"},
            {"position", "-", "0:0,0,0", "1:0,0,2"}, {"scale", "Arm", "0:1,1,1", "1:1,1,1"}},
        {{"legacy", "1"}, {"euler", "Arm", "0:0,0,0", "2:0,90,0"}, {"event", "1", "Hit", "string=x", "float=0.5", "options=1"}},
        {{"pptr", "Body", "NamedObject", "m_Sprite", "0:0", "0.5:0"}, {"float", "-", "NamedObject", "m_Value", "0:1", "1:1"}},
    };
    bool ok = true;
    int index = 0;
    for (const auto& description : clips)
    {
        AnimationClip* clip = clipfuzz::NewClip();
        std::string error;
        // The call stands left of && so that it runs for the remaining lines too once ok is false.
        for (const auto& line : description)
            ok = ApplyAnimationClipField(*clip, line[0], std::vector<std::string>(line.begin() + 1, line.end()), error, nullptr) && ok;
        for (uint8_t mode = 0; mode < 4; ++mode)
        {
            const std::vector<uint8_t> bytes = clipfuzz::Write(*clip, mode);
            const std::string path = std::string(argv[1]) + "/clip" + std::to_string(index) + "_" + std::to_string(mode);
            FILE* f = std::fopen(path.c_str(), "wb");
            ok = f != nullptr && ok;
            if (f == nullptr)
                continue;
            // The mode leads the file because the fuzz target takes its reader mode from byte 0
            // and the clip from the rest. Clip 0 in mode 2 goes to clip0_2.
            ok = std::fwrite(&mode, 1, 1, f) == 1 && ok;
            ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && ok;
            // Closing flushes buffered data, so a write can still fail here.
            ok = std::fclose(f) == 0 && ok;
        }
        DestroySingleObject(clip);
        ++index;
    }
    return ok ? 0 : 1;
}
