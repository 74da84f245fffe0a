// Seeds for the movie fuzz target: short test-pattern clips in the
// containers and codecs the decoders meet, made by the ffmpeg tool into the
// folder given as the first argument.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const std::string source =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i 'color=c=black:s=32x24:r=10:d=0.6,format=yuv420p,geq=lum=20+10*N:cb=128:cr=128'";
    const std::string audio = " -f lavfi -i 'sine=frequency=440:sample_rate=8000:duration=0.6'";
    const struct
    {
        const char* name;
        bool withAudio;
        const char* options;
    } seeds[] = {
        {"mpeg4.mp4", false, "-c:v mpeg4 -g 3 -bf 0"},
        {"mpeg4-aac-faststart.mp4", true, "-c:v mpeg4 -g 3 -bf 0 -c:a aac -movflags +faststart"},
        {"mjpeg.avi", false, "-c:v mjpeg"},
        {"mpeg4.mkv", true, "-c:v mpeg4 -g 2 -c:a pcm_s16le"},
        {"h263p.mov", false, "-c:v h263p -s 128x96"},
    };
    for (const auto& s : seeds)
    {
        const std::string cmd = source + (s.withAudio ? audio : "") + " -frames:v 6 " + s.options + " '" + dir + "/" + s.name + "'";
        if (std::system(cmd.c_str()) != 0)
        {
            fprintf(stderr, "could not make %s\n", s.name);
            return 1;
        }
    }
    return 0;
}
