// Seeds for the WebM fuzz target: short clips made by the ffmpeg tool (VP8
// with and without alpha, Vorbis audio, a live file without cues or
// duration) into the folder given as the first argument.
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
    const std::string source = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i 'testsrc2=s=32x24:r=10:d=0.6'";
    const std::string audio = " -f lavfi -i 'sine=frequency=440:sample_rate=8000:duration=0.6'";
    const struct
    {
        const char* name;
        bool withAudio;
        const char* options;
    } seeds[] = {
        {"vp8.webm", false, "-c:v libvpx -g 3 -auto-alt-ref 0"},
        {"vp8-vorbis.webm", true, "-c:v libvpx -g 3 -auto-alt-ref 0 -c:a libvorbis"},
        {"vp8-alpha.webm", false, "-vf 'format=rgba,geq=r=r(X\\,Y):g=g(X\\,Y):b=b(X\\,Y):a=X*8' -c:v libvpx -pix_fmt yuva420p -auto-alt-ref 0"},
        {"vp8-live.webm", true, "-c:v libvpx -g 2 -auto-alt-ref 0 -c:a libvorbis -live 1"},
    };
    for (const auto& s : seeds)
    {
        const std::string cmd = source + (s.withAudio ? audio : "") + " -frames:v 6 " + s.options + " -f webm '" + dir + "/" + s.name + "'";
        if (std::system(cmd.c_str()) != 0)
        {
            fprintf(stderr, "could not make %s\n", s.name);
            return 1;
        }
    }
    return 0;
}
