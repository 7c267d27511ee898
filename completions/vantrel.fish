# fish completion for vantrel: its options, the values of --open and the paths of --web.

complete -c vantrel -f
complete -c vantrel -s h -l help -d 'ヘルプを表示して終了'
complete -c vantrel -l open -x -d '開くもの' -a "files\t'Finder/Explorer（既定）' terminal\t'ターミナル' both\t'両方' none\t'開かない'"
complete -c vantrel -l print-only -d '解決したパスだけ表示'
complete -c vantrel -l no-fallback-parent -d '未同期時に存在する親フォルダへフォールバックしない（S4）'
complete -c vantrel -l no-notify -d '通知を出さない'
complete -c vantrel -l no-promo -d 'ターミナルの2行リンクを出さない'
complete -c vantrel -l quiet -d '通知もプロモも出さない（VANTREL_QUIET=1 と同じ）'
complete -c vantrel -s v -l verbose -d '解決の各段階を標準エラーに表示（不具合の報告用）'
complete -c vantrel -l web -r -F -d 'ローカルのファイル/フォルダの Drive の URL を表示（複数可）'
complete -c vantrel -n '__fish_contains_opt web' -F
complete -c vantrel -l copy -d '結果（パス、--web では URL）をクリップボードにもコピー'
complete -c vantrel -n 'not __fish_contains_opt web' -l paste -d 'URL をクリップボードから読む'
complete -c vantrel -l doctor -d '設定を確かめ、足りないものと対処を表示（不具合の報告用）'
