# Joins packed Metal stage texts into one C++ string constant.
# -DINPUTS=<file>;<file>... -DOUTPUT=<header> -DNAME=<constant>
set(text "")
foreach(input ${INPUTS})
  file(READ ${input} part)
  string(APPEND text "${part}")
endforeach()
file(WRITE ${OUTPUT} "// Generated at build time by the shader packer; do not edit.\nstatic const char ${NAME}[] = R\"zeruzmetal(${text})zeruzmetal\";\n")
