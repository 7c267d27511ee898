# bash completion for vantrel: its options, the values of --open and the paths of --web.

_vantrel() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  local open_values='files terminal both none'
  local options='--open --print-only --no-fallback-parent --no-notify --no-promo --quiet --verbose --web --copy --paste --doctor --help -h -v'

  # With "=" among the word breaks, "--open=va" arrives as "--open" "=" "va", and right after
  # the "=" the current word is "=" itself.
  if [[ $cur == = && $prev == --open ]]; then
    COMPREPLY=($(compgen -W "$open_values"))
  elif [[ $prev == --open ]] ||
    [[ $prev == = && $COMP_CWORD -gt 1 && ${COMP_WORDS[COMP_CWORD - 2]} == --open ]]; then
    COMPREPLY=($(compgen -W "$open_values" -- "$cur"))
  elif [[ $cur == --open=* ]]; then
    # "=" is no word break here: the whole word is replaced, so the option stays in front.
    COMPREPLY=($(compgen -P --open= -W "$open_values" -- "${cur#--open=}"))
  elif [[ $prev == --web ]] ||
    [[ $prev == = && $COMP_CWORD -gt 1 && ${COMP_WORDS[COMP_CWORD - 2]} == --web ]]; then
    COMPREPLY=($(compgen -f -- "${cur#=}"))
    compopt -o filenames 2>/dev/null
  elif [[ $cur == --web=* ]]; then
    COMPREPLY=($(compgen -P --web= -f -- "${cur#--web=}"))
  elif [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  elif [[ " ${COMP_WORDS[*]} " == *" --web "* || " ${COMP_WORDS[*]} " == *" --web="* ]]; then
    # After --web every argument is one more path.
    COMPREPLY=($(compgen -f -- "$cur"))
    compopt -o filenames 2>/dev/null
  else
    COMPREPLY=()
  fi
}

complete -F _vantrel vantrel
