// Builds the precompiled GoogleTest header that the test binaries reuse
// (cmake/ZeruzHelpers.cmake); the program itself is never run.
int main()
{
    return 0;
}
